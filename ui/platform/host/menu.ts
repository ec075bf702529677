import { invokeHost, listenHost } from "./bridge";
import type { MenuEntry, MenuItemPatch } from "./operations";

export type { AboutMetadata, MenuEntry, MenuItemKind, MenuItemPatch, PredefinedRole } from "./operations";

/** A change to one installed item, its accelerator included. */
export interface MenuItemUpdate extends MenuItemPatch {
  accelerator?: string | undefined;
}

/**
 * Installs items as the application menu, replacing any earlier one. Resolves
 * with the number of item and check entries the host built, for the caller to
 * compare with its own count.
 */
export async function setMenu(items: MenuEntry[]): Promise<number> {
  const built = await invokeHost("menu.set", { items });
  return built.items;
}

/** Applies every patch in order, without rebuilding the menu; an unknown id changes nothing. */
export async function patchMenu(patches: MenuItemPatch[]): Promise<void> {
  await invokeHost("menu.patch", { items: patches });
}

export async function updateMenuItem(patch: MenuItemUpdate): Promise<void> {
  await invokeHost("menu.update", patch);
}

export function onMenuActivated(handler: (id: string) => void): () => void {
  return listenHost("menu:activated", (payload) => handler(payload.id));
}
