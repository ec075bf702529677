import { invokeHost, listenHost } from "./bridge";
import type { MenuEntry } from "./operations";

export type { MenuItemKind, MenuEntry } from "./operations";

export interface MenuItemPatch {
  id: string;
  text?: string;
  enabled?: boolean;
  checked?: boolean;
  accelerator?: string;
}

/** Installs items as the application menu, replacing any earlier one. */
export async function setMenu(items: MenuEntry[]): Promise<void> {
  await invokeHost("menu.set", { items });
}

export async function updateMenuItem(patch: MenuItemPatch): Promise<void> {
  await invokeHost("menu.update", patch);
}

export function onMenuActivated(handler: (id: string) => void): () => void {
  return listenHost("menu:activated", (payload) => handler(payload.id));
}
