import type { CommandBus, CommandId, MenuState, MenuTheme } from "../../desk/commands";
import { commandsComingSoon, defaultMenuState } from "../../desk/commands";
import type { PlatformKind } from "../../platform/platformKind";

// The application menu as a tree, from the desk's menu state and the commands the bus
// handles. The tree is data: the installer compares it with what is installed and changes
// only what differs.

export type PredefinedName =
  | "Separator"
  | "Undo"
  | "Redo"
  | "Cut"
  | "Copy"
  | "Paste"
  | "SelectAll"
  | "Services"
  | "Hide"
  | "HideOthers"
  | "ShowAll"
  | "Quit"
  | "Minimize"
  | "Maximize"
  | "About";

export interface AboutMetadata {
  name: string;
  version: string;
  credits: string;
  comments: string;
  website: string;
}

export interface CommandItem {
  type: "item";
  id: CommandId;
  text: string;
  /** The shell's accelerator text; "CmdOrCtrl" is ⌘ on macOS and Ctrl elsewhere. */
  accelerator?: string;
  enabled: boolean;
  /** Present on check items only. */
  checked?: boolean;
}

export interface PredefinedItem {
  type: "predefined";
  name: PredefinedName;
  text?: string;
  about?: AboutMetadata;
}

export interface Submenu {
  type: "submenu";
  /** "menu:" followed by its text. */
  id: string;
  text: string;
  items: MenuNode[];
}

export type MenuNode = CommandItem | PredefinedItem | Submenu;

export interface MenuContext {
  state: MenuState;
  /** Without a bus every command item is disabled. */
  bus: CommandBus | null;
  platform: PlatformKind;
  /** Production builds carry the update items. */
  production: boolean;
  /** The service's host name, shown as the About box's website. */
  serviceHost: string;
}

const separator: PredefinedItem = { type: "predefined", name: "Separator" };
const predefined = (name: PredefinedName): PredefinedItem => ({ type: "predefined", name });
/** The system's editing items, first in every Edit menu. */
const systemEditItems: MenuNode[] = [
  predefined("Undo"),
  predefined("Redo"),
  separator,
  predefined("Cut"),
  predefined("Copy"),
  predefined("Paste"),
  predefined("SelectAll"),
];
const submenu = (text: string, items: MenuNode[]): Submenu => ({ type: "submenu", id: `menu:${text}`, text, items });

export function aboutItem(serviceHost: string): PredefinedItem {
  return {
    type: "predefined",
    name: "About",
    text: "About Kovani",
    about: {
      name: "Kovani",
      version: "1.0.0",
      credits: "Desk API version 1",
      comments: "Desk API version 1",
      website: serviceHost,
    },
  };
}

/** An item the desk does not offer yet, said so in its label. */
export function soonText(text: string): string {
  return `${text} — Soon`;
}

/** The whole application menu for the desk's state. */
export function buildMenuTree(context: MenuContext): MenuNode[] {
  const { state, bus, platform, production } = context;
  const macos = platform === "macos";
  // An item of a view not built yet says so while nobody handles it (not on the sign-in menu).
  const label = (id: CommandId, text: string) =>
    bus !== null && !bus.has(id) && commandsComingSoon.has(id) ? soonText(text) : text;
  const item = (id: CommandId, text: string, condition = true, accelerator?: string): CommandItem => ({
    type: "item",
    id,
    text: label(id, text),
    ...(accelerator === undefined ? {} : { accelerator }),
    enabled: bus !== null && bus.has(id) && condition,
  });
  // The export items follow the export state alone, not the bus.
  const exportItem = (id: CommandId, text: string): CommandItem => ({
    type: "item",
    id,
    text: label(id, text),
    enabled: bus !== null && state.exportPiece,
  });
  const check = (id: CommandId, text: string, checked: boolean, condition = true): CommandItem => ({
    ...item(id, text, condition),
    checked,
  });
  const updateItems = (): MenuNode[] =>
    production
      ? [
          item("check-updates", "Check for updates…"),
          check("toggle-auto-updates", "Check for updates automatically", state.autoCheckUpdates),
        ]
      : [];
  const open = state.hasOpenDocument;
  const themeItem = (theme: MenuTheme, text: string) => check(`theme-${theme}`, text, state.theme === theme);
  const width = (prefix: "sidebar" | "inspector") => [
    item(`${prefix}-narrow`, "Narrow"),
    item(`${prefix}-default`, "Default"),
    item(`${prefix}-wide`, "Wide"),
  ];

  const tree: MenuNode[] = [];
  if (macos) {
    tree.push(
      submenu("Kovani", [
        aboutItem(context.serviceHost),
        ...updateItems(),
        separator,
        predefined("Services"),
        separator,
        predefined("Hide"),
        predefined("HideOthers"),
        predefined("ShowAll"),
        separator,
        item("quit", "Quit Kovani", true, "CmdOrCtrl+Q"),
      ]),
    );
  }
  tree.push(
    submenu("File", [
      item("new", "New…", true, "CmdOrCtrl+N"),
      item("new-poem", "New poem", state.newItems.poem),
      item("new-story", "New story", state.newItems.story),
      item("new-project", "New book…", state.newItems.book, "CmdOrCtrl+Shift+N"),
      item("save-now", "Save now", true, "CmdOrCtrl+S"),
      separator,
      item("pin-version", "Pin version…", state.pinVersion),
      submenu("Export", [exportItem("export-docx", "DOCX"), exportItem("export-pdf", "PDF")]),
      separator,
      item("archive-poem", state.openDocumentArchived ? "Restore" : "Set aside", open),
      item("delete-piece", state.trashServed ? "Move to Trash" : "Delete…", state.deletePiece),
      separator,
      item("close-window", "Close window", true, "CmdOrCtrl+W"),
    ]),
    submenu("Edit", [
      ...systemEditItems,
      separator,
      item("bold", "Bold", open, "CmdOrCtrl+B"),
      item("italic", "Italic", open, "CmdOrCtrl+I"),
      item("scene-break", "Scene break", state.sceneBreak),
      separator,
      item("passage-note", "Ask for a passage note · 1 credit", open && state.passageNoteAvailable, "CmdOrCtrl+Shift+F"),
    ]),
    submenu("View", [
      item("toggle-sidebar", "Toggle sidebar", true, "CmdOrCtrl+\\"),
      submenu("Sidebar width", width("sidebar")),
      separator,
      item("inspector", state.inspectorOpen ? "Hide Inspector" : "Inspector", open, "CmdOrCtrl+0"),
      submenu("Inspector tab", [
        item("inspector-workshop", "Workshop", open, "CmdOrCtrl+1"),
        item("inspector-reports", "Reports", open, "CmdOrCtrl+2"),
        item("inspector-craft", "Craft", open, "CmdOrCtrl+3"),
        item("inspector-scaffold", "Scaffold", open, "CmdOrCtrl+4"),
        item("inspector-revisions", "Revisions", open, "CmdOrCtrl+5"),
        item("inspector-share", "Share", open, "CmdOrCtrl+6"),
      ]),
      submenu("Submit for review", [
        item("submit-rate", state.submitReview.rate.label, state.submitReview.rate.enabled),
        item("submit-check", state.submitReview.check.label, state.submitReview.check.enabled),
        item("submit-analyze", state.submitReview.analyze.label, state.submitReview.analyze.enabled),
      ]),
      item("read-aloud", state.readAloud.label, state.readAloud.enabled),
      separator,
      check("toggle-gutter", "Gutter", state.gutter.on, state.gutter.enabled),
      check("toggle-rhyme-colours", "Rhyme colours", state.gutter.rhymeColoursOn, state.gutter.on && state.gutter.enabled),
      item("scansion-line", "Correct syllables on this line", state.gutter.scansionLine),
      submenu("Inspector width", width("inspector")),
      separator,
      item("versions", "Versions", open, "CmdOrCtrl+Shift+H"),
      item("quick-open", "Quick open", true, "CmdOrCtrl+K"),
      item("go-progress", "Progress", state.regions.progress),
      item("go-arc", "Writer's arc", state.regions.arc),
      separator,
      submenu("Paper", [themeItem("light", "Light"), themeItem("dark", "Dark"), themeItem("sepia", "Sepia")]),
    ]),
    submenu("Window", [predefined("Minimize"), predefined("Maximize")]),
    submenu("Help", [
      item("kovani-on-the-web", "Kovani on the web"),
      ...(macos ? [] : [separator, ...(production ? [...updateItems(), separator] : []), aboutItem(context.serviceHost)]),
    ]),
  );
  return tree;
}

/** The menu of the sign-in page: no bus, so no command runs; the system's items work. */
export function minimalMenuTree(context: Omit<MenuContext, "state" | "bus"> & { theme: MenuTheme }): MenuNode[] {
  if (context.platform !== "macos") {
    return buildMenuTree({ ...context, state: { ...defaultMenuState, theme: context.theme }, bus: null });
  }
  return [
    submenu("Kovani", [aboutItem(context.serviceHost), separator, predefined("Hide"), separator, predefined("Quit")]),
    submenu("Edit", systemEditItems),
    submenu("Window", [predefined("Minimize")]),
  ];
}

/**
 * What decides whether the installed menu can be patched or must be rebuilt: the nodes, their
 * ids, kinds and accelerators, but not their texts, enabled flags or check marks.
 */
export function menuShape(nodes: readonly MenuNode[]): string {
  return nodes
    .map((node) => {
      switch (node.type) {
        case "submenu":
          return `S(${node.id})[${menuShape(node.items)}]`;
        case "predefined":
          return `P(${JSON.stringify(node.about ?? node.name)})`;
        case "item":
          return `I(${node.id}${node.checked === undefined ? "" : ",check"}${node.accelerator === undefined ? "" : `,${node.accelerator}`})`;
      }
    })
    .join(",");
}

/** Every command item of the tree, in order. */
export function commandItems(nodes: readonly MenuNode[]): CommandItem[] {
  return nodes.flatMap((node) => (node.type === "item" ? [node] : node.type === "submenu" ? commandItems(node.items) : []));
}
