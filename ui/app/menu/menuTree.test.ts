import { describe, expect, it } from "vitest";
import { createCommandBus, defaultMenuState, type CommandId, type MenuState } from "../../desk/commands";
import { buildMenuTree, commandItems, menuShape, minimalMenuTree, type MenuNode } from "./menuTree";

const base = { platform: "other" as const, production: false, serviceHost: "localhost" };

function busHandling(ids: CommandId[]) {
  const bus = createCommandBus();
  bus.register(Object.fromEntries(ids.map((id) => [id, () => undefined])));
  return bus;
}

function find(tree: MenuNode[], id: string) {
  const item = commandItems(tree).find((node) => node.id === id);
  if (item === undefined) throw new Error(`no item ${id}`);
  return item;
}

function submenuTexts(tree: MenuNode[]): string[] {
  return tree.flatMap((node) => (node.type === "submenu" ? [node.text, ...submenuTexts(node.items)] : []));
}

describe("menu tree", () => {
  it.each<{ name: string; id: CommandId; handled: boolean; state?: Partial<MenuState>; enabled: boolean }>([
    { name: "a handled item without a condition", id: "save-now", handled: true, enabled: true },
    { name: "an item nobody handles", id: "save-now", handled: false, enabled: false },
    { name: "Bold with no piece open", id: "bold", handled: true, enabled: false },
    { name: "Bold with a piece open", id: "bold", handled: true, state: { hasOpenDocument: true }, enabled: true },
    { name: "Scene break in a poem", id: "scene-break", handled: true, state: { hasOpenDocument: true }, enabled: false },
    { name: "Scene break in a story", id: "scene-break", handled: true, state: { sceneBreak: true }, enabled: true },
    {
      name: "New story when not allowed",
      id: "new-story",
      handled: true,
      state: { newItems: { poem: true, story: false, book: true } },
      enabled: false,
    },
    {
      name: "Rhyme colours with the gutter off",
      id: "toggle-rhyme-colours",
      handled: true,
      state: { gutter: { on: false, enabled: true, rhymeColoursOn: true, rhymeColoursEnabled: true, scansionLine: false } },
      enabled: false,
    },
    {
      name: "Rhyme colours with the gutter on",
      id: "toggle-rhyme-colours",
      handled: true,
      state: { gutter: { on: true, enabled: true, rhymeColoursOn: true, rhymeColoursEnabled: true, scansionLine: false } },
      enabled: true,
    },
    { name: "Export while an export may run", id: "export-pdf", handled: false, state: { exportPiece: true }, enabled: true },
  ])("$name", ({ id, handled, state, enabled }) => {
    const tree = buildMenuTree({ ...base, state: { ...defaultMenuState, ...state }, bus: busHandling(handled ? [id] : []) });
    expect(find(tree, id).enabled).toBe(enabled);
  });

  it("disables every command item without a bus", () => {
    const tree = buildMenuTree({ ...base, state: { ...defaultMenuState, hasOpenDocument: true, exportPiece: true }, bus: null });
    expect(commandItems(tree).filter((item) => item.enabled)).toEqual([]);
  });

  it.each<{ state: Partial<MenuState>; id: CommandId; text: string }>([
    { state: { inspectorOpen: true }, id: "inspector", text: "Hide Inspector" },
    { state: { inspectorOpen: false }, id: "inspector", text: "Inspector" },
    { state: { openDocumentArchived: true }, id: "archive-poem", text: "Restore" },
    { state: { openDocumentArchived: false }, id: "archive-poem", text: "Set aside" },
    { state: { trashServed: true }, id: "delete-piece", text: "Move to Trash" },
    { state: { trashServed: false }, id: "delete-piece", text: "Delete…" },
    { state: {}, id: "submit-rate", text: "Rate this draft · 1 credit" },
    { state: {}, id: "read-aloud", text: "Read aloud · 1 credit" },
  ])("labels $id from the state as $text", ({ state, id, text }) => {
    const tree = buildMenuTree({ ...base, state: { ...defaultMenuState, ...state }, bus: null });
    expect(find(tree, id).text).toBe(text);
  });

  it.each<{ name: string; id: CommandId; handled: boolean; withBus: boolean; text: string }>([
    { name: "a view not built yet", id: "versions", handled: false, withBus: true, text: "Versions — Soon" },
    { name: "an export not built yet", id: "export-pdf", handled: false, withBus: true, text: "PDF — Soon" },
    { name: "a view once something handles it", id: "versions", handled: true, withBus: true, text: "Versions" },
    { name: "a built command nobody handles now", id: "bold", handled: false, withBus: true, text: "Bold" },
    { name: "a view not built yet, on the sign-in menu", id: "versions", handled: false, withBus: false, text: "Versions" },
  ])("labels $name as $text", ({ id, handled, withBus, text }) => {
    const bus = withBus ? busHandling(handled ? [id] : []) : null;
    const item = find(buildMenuTree({ ...base, state: defaultMenuState, bus }), id);
    expect(item.text).toBe(text);
    if (text.endsWith("Soon")) expect(item.enabled).toBe(false);
  });

  it("checks the current paper only", () => {
    const tree = buildMenuTree({ ...base, state: { ...defaultMenuState, theme: "sepia" }, bus: null });
    expect(["theme-light", "theme-dark", "theme-sepia"].map((id) => find(tree, id).checked)).toEqual([false, false, true]);
  });

  it.each([
    { platform: "macos" as const, production: false, first: "Kovani", updates: false, aboutInHelp: false },
    { platform: "windows" as const, production: false, first: "File", updates: false, aboutInHelp: true },
    { platform: "other" as const, production: true, first: "File", updates: true, aboutInHelp: true },
  ])(
    "on $platform (production $production) the menus are laid out for it",
    ({ platform, production, first, updates, aboutInHelp }) => {
      const tree = buildMenuTree({ ...base, platform, production, state: defaultMenuState, bus: null });
      expect(tree[0]).toMatchObject({ type: "submenu", text: first });
      expect(commandItems(tree).some((item) => item.id === "check-updates")).toBe(updates);
      const help = tree.find((node) => node.type === "submenu" && node.text === "Help");
      expect(help?.type === "submenu" && help.items.some((node) => node.type === "predefined" && node.name === "About")).toBe(
        aboutInHelp,
      );
    },
  );

  it("has every menu of the bar, in order, with unique submenu ids", () => {
    const tree = buildMenuTree({ ...base, state: defaultMenuState, bus: null });
    expect(tree.map((node) => (node.type === "submenu" ? node.text : node.type))).toEqual([
      "File",
      "Edit",
      "View",
      "Window",
      "Help",
    ]);
    const texts = submenuTexts(tree);
    expect(new Set(texts).size).toBe(texts.length);
    const ids = commandItems(tree).map((item) => item.id);
    expect(new Set(ids).size).toBe(ids.length);
  });
});

describe("menu shape", () => {
  const tree = (state: Partial<MenuState>, handled: CommandId[] = []) =>
    buildMenuTree({ ...base, state: { ...defaultMenuState, ...state }, bus: busHandling(handled) });

  it("ignores texts, enabled flags and check marks", () => {
    const before = tree({ inspectorOpen: false, theme: "light" });
    const after = tree({ inspectorOpen: true, theme: "dark", hasOpenDocument: true }, ["bold", "inspector"]);
    expect(menuShape(after)).toBe(menuShape(before));
  });

  it("changes between the sign-in menu and the desk's on macOS, and with the update items", () => {
    const desk = buildMenuTree({ ...base, platform: "macos", state: defaultMenuState, bus: null });
    const signIn = minimalMenuTree({ ...base, platform: "macos", theme: "light" });
    expect(menuShape(signIn)).not.toBe(menuShape(desk));
    expect(menuShape(buildMenuTree({ ...base, production: true, state: defaultMenuState, bus: null }))).not.toBe(
      menuShape(tree({})),
    );
  });

  it("spells nodes as the installed menu is compared", () => {
    const shape = menuShape([
      {
        type: "submenu",
        id: "menu:File",
        text: "File",
        items: [{ type: "item", id: "save-now", text: "Save now", enabled: true, accelerator: "CmdOrCtrl+S" }],
      },
      {
        type: "submenu",
        id: "menu:View",
        text: "View",
        items: [
          { type: "item", id: "toggle-gutter", text: "Gutter", enabled: false, checked: true },
          { type: "predefined", name: "Separator" },
        ],
      },
    ]);
    expect(shape).toBe('S(menu:File)[I(save-now,CmdOrCtrl+S)],S(menu:View)[I(toggle-gutter,check),P("Separator")]');
  });
});

describe("sign-in menu", () => {
  it("on Windows is the whole menu with every command disabled and the paper checked", () => {
    const tree = minimalMenuTree({ ...base, platform: "windows", theme: "dark" });
    expect(commandItems(tree).every((item) => !item.enabled)).toBe(true);
    expect(find(tree, "theme-dark").checked).toBe(true);
  });

  it("on macOS holds only the system's items", () => {
    const tree = minimalMenuTree({ ...base, platform: "macos", theme: "light" });
    expect(commandItems(tree)).toEqual([]);
    expect(tree.map((node) => node.type === "submenu" && node.text)).toEqual(["Kovani", "Edit", "Window"]);
  });
});
