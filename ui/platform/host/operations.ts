import { z } from "zod";

// Every command and shell operation the page may invoke, and every event the
// host may send, with the shapes that cross the bridge. Arguments are checked
// before they are sent (unknown members refused); answers and event payloads
// are checked on arrival (unknown members dropped).

/** Operations that answer nothing; a bridge may deliver that as undefined. */
const nothing = z.union([z.null(), z.undefined()]).transform(() => null);

const physicalSize = z.object({ width: z.number(), height: z.number() });
const physicalPosition = z.object({ x: z.number(), y: z.number() });
const noArguments = z.strictObject({});

const monitor = z.object({
  name: z.string(),
  x: z.number(),
  y: z.number(),
  width: z.number(),
  height: z.number(),
  scaleFactor: z.number(),
});

const windowState = z.object({
  maximized: z.boolean(),
  minimized: z.boolean(),
  fullscreen: z.boolean(),
  focused: z.boolean(),
  visible: z.boolean(),
});

const headerList = z.array(z.tuple([z.string(), z.string()]));

/** Page-chosen id of one HTTP request: 8 to 64 of A-Z, a-z, 0-9, "_", "-". */
export const requestIdPattern = /^[A-Za-z0-9_-]{8,64}$/;
const requestId = z.string().regex(requestIdPattern);

export type MenuItemKind = "item" | "check" | "separator" | "submenu" | "predefined";

const predefinedRoles = [
  "undo",
  "redo",
  "cut",
  "copy",
  "paste",
  "selectAll",
  "services",
  "hide",
  "hideOthers",
  "showAll",
  "quit",
  "minimize",
  "maximize",
  "about",
] as const;

/**
 * What a predefined item does belongs to the system: editing on the page,
 * quitting, arranging the window, the about box. "services", "hide",
 * "hideOthers" and "showAll" add nothing outside macOS.
 */
export type PredefinedRole = (typeof predefinedRoles)[number];

/** The about box of a predefined "about" item. */
export interface AboutMetadata {
  name: string;
  version: string;
  credits: string;
  comments: string;
  website: string;
}

export interface MenuEntry {
  id: string;
  kind: MenuItemKind;
  text?: string | undefined;
  enabled?: boolean | undefined;
  checked?: boolean | undefined;
  accelerator?: string | undefined;
  /** Predefined items only. */
  role?: PredefinedRole | undefined;
  /** Predefined "about" items only. */
  about?: AboutMetadata | undefined;
  items?: MenuEntry[] | undefined;
}

const aboutMetadata = z.strictObject({
  name: z.string(),
  version: z.string(),
  credits: z.string(),
  comments: z.string(),
  website: z.string(),
});

const menuItem: z.ZodType<MenuEntry> = z.lazy(() =>
  z.strictObject({
    id: z.string(),
    kind: z.enum(["item", "check", "separator", "submenu", "predefined"]),
    text: z.string().optional(),
    enabled: z.boolean().optional(),
    checked: z.boolean().optional(),
    accelerator: z.string().optional(),
    role: z.enum(predefinedRoles).optional(),
    about: aboutMetadata.optional(),
    items: z.array(menuItem).optional(),
  }),
);

/** A change to one installed item: only the members present change. */
export interface MenuItemPatch {
  id: string;
  text?: string | undefined;
  enabled?: boolean | undefined;
  checked?: boolean | undefined;
}

const menuItemPatch = z.strictObject({
  id: z.string(),
  text: z.string().optional(),
  enabled: z.boolean().optional(),
  checked: z.boolean().optional(),
});

/** The installed native menu as the host reads it back from its menu bar. */
export type NativeMenuEntry =
  | { kind: "separator" }
  | { id: string; kind: "predefined"; role: PredefinedRole; text: string; enabled: boolean }
  | {
      id: string;
      kind: "item" | "check" | "submenu";
      text: string;
      enabled: boolean;
      checked: boolean;
      /** Portable text such as "Ctrl+S"; "" for none. */
      accelerator: string;
      items?: NativeMenuEntry[] | undefined;
    };

const nativeMenuEntry: z.ZodType<NativeMenuEntry> = z.lazy(() =>
  z.union([
    z.object({ kind: z.literal("separator") }),
    z.object({
      id: z.string(),
      kind: z.literal("predefined"),
      role: z.enum(predefinedRoles),
      text: z.string(),
      enabled: z.boolean(),
    }),
    z.object({
      id: z.string(),
      kind: z.enum(["item", "check", "submenu"]),
      text: z.string(),
      enabled: z.boolean(),
      checked: z.boolean(),
      accelerator: z.string(),
      items: z.array(nativeMenuEntry).optional(),
    }),
  ]),
);

const dialogText = z.strictObject({ title: z.string().optional(), message: z.string() });

function operation<A extends z.ZodType, R extends z.ZodType>(args: A, result: R) {
  return { args, result };
}

export const hostOperations = {
  // Session token vault.
  token_get: operation(z.strictObject({ origin: z.string() }), z.string().nullable()),
  token_set: operation(z.strictObject({ origin: z.string(), token: z.string() }), nothing),
  token_clear: operation(z.strictObject({ origin: z.string() }), nothing),

  // Desk store files.
  store_read: operation(z.strictObject({ name: z.string() }), z.string().nullable()),
  store_write: operation(z.strictObject({ name: z.string(), contents: z.string() }), nothing),

  // Window `main`; sizes and positions in physical pixels.
  "window.innerSize": operation(noArguments, physicalSize),
  "window.outerPosition": operation(noArguments, physicalPosition),
  "window.scaleFactor": operation(noArguments, z.number()),
  "window.availableMonitors": operation(noArguments, z.array(monitor)),
  "window.state": operation(noArguments, windowState),
  "window.title": operation(noArguments, z.string()),
  "window.theme": operation(noArguments, z.enum(["light", "dark"])),
  "window.setSize": operation(z.strictObject({ width: z.number(), height: z.number() }), nothing),
  "window.setPosition": operation(z.strictObject({ x: z.number(), y: z.number() }), nothing),
  "window.destroy": operation(noArguments, nothing),
  "window.toggleMaximize": operation(noArguments, nothing),

  // Key-value store files (such as the preferences file).
  "kv.load": operation(z.strictObject({ name: z.string() }), z.record(z.string(), z.unknown())),
  "kv.get": operation(
    z.strictObject({ name: z.string(), key: z.string() }),
    z.unknown().transform((value) => value ?? null),
  ),
  "kv.set": operation(z.strictObject({ name: z.string(), key: z.string(), value: z.unknown() }), nothing),
  "kv.delete": operation(z.strictObject({ name: z.string(), key: z.string() }), z.boolean()),
  "kv.save": operation(z.strictObject({ name: z.string() }), nothing),

  // HTTP client, limited by the host to the service origin.
  "http.send": operation(
    z.strictObject({
      requestId,
      method: z.string(),
      url: z.string(),
      headers: headerList,
      body: z.string().nullable(),
    }),
    z.object({ status: z.number().int(), statusText: z.string(), url: z.string(), headers: headerList }),
  ),
  "http.cancel": operation(z.strictObject({ requestId }), nothing),

  "opener.open": operation(z.strictObject({ url: z.string() }), nothing),

  "dialog.save": operation(
    z.strictObject({
      title: z.string().optional(),
      defaultPath: z.string().optional(),
      filters: z.array(z.strictObject({ name: z.string(), extensions: z.array(z.string()) })),
    }),
    z.string().nullable(),
  ),
  "dialog.message": operation(dialogText, nothing),
  "dialog.confirm": operation(dialogText, z.boolean()),

  "fs.writeFile": operation(z.strictObject({ path: z.string(), data: z.string() }), nothing),

  "deepLink.current": operation(noArguments, z.string().nullable()),

  "process.restart": operation(noArguments, nothing),

  // Answers how many item and check entries the host built.
  "menu.set": operation(z.strictObject({ items: z.array(menuItem) }), z.object({ items: z.number().int() })),
  "menu.update": operation(
    z.strictObject({
      id: z.string(),
      text: z.string().optional(),
      enabled: z.boolean().optional(),
      checked: z.boolean().optional(),
      accelerator: z.string().optional(),
    }),
    nothing,
  ),
  // All patches apply, in order, or none ("unknown_item").
  "menu.patch": operation(z.strictObject({ items: z.array(menuItemPatch) }), nothing),
  // Test hooks: the host permits them in development builds only.
  "menu.describe": operation(noArguments, z.array(nativeMenuEntry)),
  "menu.trigger": operation(z.strictObject({ id: z.string() }), nothing),

  "app.info": operation(noArguments, z.object({ name: z.string(), version: z.string(), identifier: z.string() })),
} as const;

export type HostOperationName = keyof typeof hostOperations;
export type HostOperationArgs<N extends HostOperationName> = z.input<(typeof hostOperations)[N]["args"]>;
export type HostOperationResult<N extends HostOperationName> = z.output<(typeof hostOperations)[N]["result"]>;

export const hostEvents = {
  "window:moved": physicalPosition,
  "window:resized": physicalSize,
  "window:focus": z.object({ focused: z.boolean() }),
  // The host holds the close back while anything listens to this event.
  "window:close-requested": z.unknown().transform((): Record<string, never> => ({})),
  "http:chunk": z.object({ requestId: z.string(), data: z.string() }),
  "http:end": z.object({ requestId: z.string() }),
  // Any code ends the request: "network" or "cancelled" today.
  "http:error": z.object({ requestId: z.string(), code: z.string() }),
  "deep-link:opened": z.object({ url: z.string() }),
  "menu:activated": z.object({ id: z.string() }),
} as const;

export type HostEventName = keyof typeof hostEvents;
export type HostEventPayload<E extends HostEventName> = z.output<(typeof hostEvents)[E]>;
