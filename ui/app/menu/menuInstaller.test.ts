import { describe, expect, it } from "vitest";
import { createCommandBus, defaultMenuState, type MenuState } from "../../desk/commands";
import type { MenuEntry, MenuItemPatch } from "../../platform/host/menu";
import { createMenuInstaller, hostEntries, type MenuHost } from "./menuInstaller";
import { buildMenuTree, commandItems, minimalMenuTree } from "./menuTree";

const base = { platform: "other" as const, production: false, serviceHost: "localhost" };

/** A native menu that records what it was asked; its answers can be held back. */
function fakeHost() {
  const calls: ({ set: MenuEntry[] } | { patch: MenuItemPatch[] })[] = [];
  let activated: ((id: string) => void) | null = null;
  let hold: Promise<void> | null = null;
  let failNext = false;
  let handleCount: number | null = null;
  const host: MenuHost = {
    async setMenu(entries) {
      if (hold !== null) await hold;
      if (failNext) {
        failNext = false;
        throw new Error("bad_menu");
      }
      calls.push({ set: entries });
      return handleCount ?? countItems(entries);
    },
    async patchMenu(patches) {
      if (hold !== null) await hold;
      calls.push({ patch: patches });
    },
    onActivated(handler) {
      activated = handler;
      return () => (activated = null);
    },
  };
  return {
    host,
    calls,
    choose: (id: string) => activated?.(id),
    holdUntil: (release: Promise<void>) => (hold = release),
    failNextSet: () => (failNext = true),
    answerHandles: (count: number) => (handleCount = count),
  };
}

function countItems(entries: MenuEntry[]): number {
  return entries.reduce(
    (sum, entry) =>
      sum + (entry.kind === "submenu" ? countItems(entry.items ?? []) : entry.kind === "item" || entry.kind === "check" ? 1 : 0),
    0,
  );
}

function setup() {
  const fake = fakeHost();
  const reports: string[] = [];
  const installer = createMenuInstaller({ host: fake.host, report: (message) => reports.push(message) });
  const bus = createCommandBus();
  const tree = (state: Partial<MenuState> = {}) => buildMenuTree({ ...base, state: { ...defaultMenuState, ...state }, bus });
  return { ...fake, reports, installer, bus, tree };
}

describe("menu installer", () => {
  it("builds the menu once, then patches only what changed", async () => {
    const { installer, calls, bus, tree } = setup();
    installer.request(tree(), bus);
    await installer.idle();
    bus.register({ bold: () => undefined, inspector: () => undefined });
    installer.request(tree({ hasOpenDocument: true, inspectorOpen: true }), bus);
    await installer.idle();
    installer.request(tree({ hasOpenDocument: true, inspectorOpen: true }), bus);
    await installer.idle();
    expect(calls.map((call) => Object.keys(call)[0])).toEqual(["set", "patch"]);
    expect(calls[1]).toEqual({
      patch: [
        { id: "bold", enabled: true },
        { id: "inspector", text: "Hide Inspector", enabled: true },
      ],
    });
  });

  it("rebuilds when the shape changes (the sign-in menu to the desk's on macOS)", async () => {
    const { installer, calls, bus } = setup();
    installer.request(minimalMenuTree({ ...base, platform: "macos", theme: "light" }), null);
    installer.request(buildMenuTree({ ...base, platform: "macos", state: defaultMenuState, bus }), bus);
    await installer.idle();
    expect(calls.map((call) => Object.keys(call)[0])).toEqual(["set", "set"]);
  });

  it("keeps at most one request waiting, the newest", async () => {
    const { installer, calls, bus, tree, holdUntil } = setup();
    let release = () => undefined as void;
    holdUntil(new Promise<void>((resolve) => (release = resolve)));
    installer.request(tree(), bus);
    installer.request(tree({ theme: "dark" }), bus);
    installer.request(tree({ theme: "sepia" }), bus);
    release();
    await installer.idle();
    expect(calls).toHaveLength(2);
    expect(calls[1]).toEqual({
      patch: [
        { id: "theme-light", checked: false },
        { id: "theme-sepia", checked: true },
      ],
    });
  });

  it("reports a failed build and builds again on the next request", async () => {
    const { installer, calls, bus, tree, failNextSet, reports } = setup();
    failNextSet();
    installer.request(tree(), bus);
    await installer.idle();
    installer.request(tree(), bus);
    await installer.idle();
    expect(reports).toEqual(["menu update failed"]);
    expect(calls.map((call) => Object.keys(call)[0])).toEqual(["set"]);
  });

  it("reports when the native menu holds a different number of items", async () => {
    const { installer, bus, tree, answerHandles, reports } = setup();
    answerHandles(3);
    installer.request(tree(), bus);
    await installer.idle();
    expect(reports).toEqual([`found 3 of ${commandItems(tree()).length} menu items to update`]);
  });

  it("runs a chosen item's command on the current bus, and puts a check mark back where the state says", async () => {
    const { installer, calls, bus, tree, choose } = setup();
    const ran: string[] = [];
    bus.register({ "save-now": () => ran.push("save"), "toggle-gutter": () => ran.push("gutter") });
    const gutter = { on: false, enabled: true, rhymeColoursOn: false, rhymeColoursEnabled: false, scansionLine: false };
    installer.request(tree({ gutter }), bus);
    await installer.idle();
    choose("save-now");
    choose("toggle-gutter");
    choose("not-an-item");
    await installer.idle();
    expect(ran).toEqual(["save", "gutter"]);
    // The native menu flipped the mark; the state did not change, so it is set back.
    expect(calls.at(-1)).toEqual({ patch: [{ id: "toggle-gutter", checked: false }] });
  });
});

describe("host entries", () => {
  it("gives predefined items role ids and separators no id", () => {
    const entries = hostEntries([
      {
        type: "submenu",
        id: "menu:Edit",
        text: "Edit",
        items: [
          { type: "predefined", name: "SelectAll" },
          { type: "predefined", name: "Separator" },
        ],
      },
    ]);
    expect(entries).toEqual([
      {
        id: "menu:Edit",
        kind: "submenu",
        text: "Edit",
        items: [
          { id: "predefined:selectAll", kind: "predefined", role: "selectAll" },
          { id: "", kind: "separator" },
        ],
      },
    ]);
  });
});
