import type { CommandBus } from "../../desk/commands";
import type { MenuEntry, MenuItemPatch } from "../../platform/host/menu";
import { commandItems, menuShape, type MenuNode, type PredefinedName } from "./menuTree";

// Keeps the native menu in step with the tree: the menu is built again only when the tree's
// shape changes, and otherwise patched where a text, an enabled flag or a check mark differs.
// Updates run one at a time; a request waiting behind the running one is replaced by a newer
// one, so at most one waits and it carries the newest tree.

/** The shell's menu service, as the installer uses it. */
export interface MenuHost {
  /** Installs the entries as the application menu; answers how many item handles it keeps. */
  setMenu(entries: MenuEntry[]): Promise<number>;
  patchMenu(patches: MenuItemPatch[]): Promise<void>;
  /** Told the id of every command item the writer chooses. */
  onActivated(handler: (id: string) => void): () => void;
}

export interface MenuInstallerOptions {
  host: MenuHost;
  /** Told of every failure, with a message that names no writer's text. */
  report: (message: string, reason?: unknown) => void;
  /** An update still running after this long is reported (it goes on). */
  slowUpdateMs?: number;
  setTimeout?: (run: () => void, ms: number) => unknown;
  clearTimeout?: (handle: unknown) => void;
}

export interface MenuInstaller {
  /** Asks for the menu to show `tree`, whose command items run on `bus`. */
  request(tree: MenuNode[], bus: CommandBus | null): void;
  /** Settles when no update runs or waits (tests). */
  idle(): Promise<void>;
  dispose(): void;
}

export const SLOW_MENU_UPDATE_MS = 15000;

const roles: Record<PredefinedName, string> = {
  Separator: "separator",
  Undo: "undo",
  Redo: "redo",
  Cut: "cut",
  Copy: "copy",
  Paste: "paste",
  SelectAll: "selectAll",
  Services: "services",
  Hide: "hide",
  HideOthers: "hideOthers",
  ShowAll: "showAll",
  Quit: "quit",
  Minimize: "minimize",
  Maximize: "maximize",
  About: "about",
};

/** The tree as the host's menu service reads it. */
export function hostEntries(nodes: readonly MenuNode[]): MenuEntry[] {
  return nodes.map((node): MenuEntry => {
    switch (node.type) {
      case "submenu":
        return { id: node.id, kind: "submenu", text: node.text, items: hostEntries(node.items) };
      case "item":
        return {
          id: node.id,
          kind: node.checked === undefined ? "item" : "check",
          text: node.text,
          enabled: node.enabled,
          ...(node.checked === undefined ? {} : { checked: node.checked }),
          ...(node.accelerator === undefined ? {} : { accelerator: node.accelerator }),
        };
      case "predefined":
        if (node.name === "Separator") return { id: "", kind: "separator" };
        return {
          id: `predefined:${roles[node.name]}`,
          kind: "predefined",
          role: roles[node.name],
          ...(node.text === undefined ? {} : { text: node.text }),
          ...(node.about === undefined ? {} : { about: node.about }),
        } as MenuEntry;
    }
  });
}

interface Shown {
  text: string;
  enabled: boolean;
  checked?: boolean;
}

export function createMenuInstaller(options: MenuInstallerOptions): MenuInstaller {
  const setTimer = options.setTimeout ?? ((run, ms) => globalThis.setTimeout(run, ms));
  const clearTimer = options.clearTimeout ?? ((handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>));
  const slowMs = options.slowUpdateMs ?? SLOW_MENU_UPDATE_MS;
  let installedShape: string | null = null;
  let shown = new Map<string, Shown>();
  let last: { tree: MenuNode[]; bus: CommandBus | null } | null = null;
  let waiting: { tree: MenuNode[]; bus: CommandBus | null } | null = null;
  let running: Promise<void> | null = null;

  async function update(tree: MenuNode[]): Promise<void> {
    const items = commandItems(tree);
    const shape = menuShape(tree);
    if (installedShape !== shape) {
      installedShape = null;
      const handles = await options.host.setMenu(hostEntries(tree));
      installedShape = shape;
      shown = new Map(items.map((item) => [item.id, { text: item.text, enabled: item.enabled, checked: item.checked }]));
      if (handles !== items.length) options.report(`found ${handles} of ${items.length} menu items to update`);
      return;
    }
    const patches: MenuItemPatch[] = [];
    for (const item of items) {
      const before = shown.get(item.id);
      if (before === undefined) continue;
      const patch: MenuItemPatch = { id: item.id };
      if (before.text !== item.text) patch.text = item.text;
      if (before.enabled !== item.enabled) patch.enabled = item.enabled;
      if (item.checked !== undefined && before.checked !== item.checked) patch.checked = item.checked;
      if (Object.keys(patch).length > 1) patches.push(patch);
    }
    if (patches.length === 0) return;
    await options.host.patchMenu(patches);
    for (const patch of patches) {
      const before = shown.get(patch.id);
      if (before !== undefined) shown.set(patch.id, { ...before, ...patch });
    }
  }

  async function drain(): Promise<void> {
    while (waiting !== null) {
      const next = waiting;
      waiting = null;
      last = next;
      const slow = setTimer(() => options.report(`a menu update has not finished after ${slowMs} ms`), slowMs);
      try {
        await update(next.tree);
      } catch (reason) {
        // The previous menu stays; the next request tries again.
        options.report("menu update failed", reason);
      } finally {
        clearTimer(slow);
      }
    }
  }

  function request(tree: MenuNode[], bus: CommandBus | null): void {
    waiting = { tree, bus };
    if (running !== null) return;
    running = drain().finally(() => {
      running = null;
    });
  }

  const stopListening = options.host.onActivated((id) => {
    const current = waiting ?? last;
    const item = shown.get(id);
    if (current === null || item === undefined) return;
    const isCheck = item.checked !== undefined;
    // The native menu flips a check item as it is chosen.
    if (isCheck) shown.set(id, { ...item, checked: !item.checked });
    const command = commandItems(current.tree).find((node) => node.id === id);
    if (command !== undefined) current.bus?.run(command.id);
    // Put the check mark back where the desk's state says, should the command not change it.
    if (isCheck) request(current.tree, current.bus);
  });

  return {
    request,
    async idle() {
      while (running !== null) await running;
    },
    dispose: stopListening,
  };
}
