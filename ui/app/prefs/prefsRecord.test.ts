// @vitest-environment node
import { describe, expect, it } from "vitest";
import { defaultPrefs, normalisePrefs, type Prefs } from "./prefsRecord";

const ids = (count: number) => Array.from({ length: count }, (_, index) => index + 1);

describe("normalising stored preferences", () => {
  it.each([
    ["nothing", undefined],
    ["null", null],
    ["an array", [1, 2]],
    ["a string", "prefs"],
    ["a number", 3],
  ])("gives the defaults for %s", (_case, stored) => {
    expect(normalisePrefs(stored)).toEqual(defaultPrefs);
  });

  const fields: Array<[string, Partial<Record<keyof Prefs, unknown>>, Partial<Prefs>]> = [
    ['sidebarWidth "wide"', { sidebarWidth: "wide" }, { sidebarWidth: 232 }],
    ["sidebarWidth 150.4", { sidebarWidth: 150.4 }, { sidebarWidth: 200 }],
    ["sidebarWidth 401", { sidebarWidth: 401 }, { sidebarWidth: 400 }],
    ["sidebarWidth 300.6", { sidebarWidth: 300.6 }, { sidebarWidth: 301 }],
    ["sidebarWidth Infinity", { sidebarWidth: Infinity }, { sidebarWidth: 232 }],
    ["sidebarWidth NaN", { sidebarWidth: NaN }, { sidebarWidth: 232 }],
    ["inspectorWidth 100", { inspectorWidth: 100 }, { inspectorWidth: 320 }],
    ["inspectorWidth 999", { inspectorWidth: 999 }, { inspectorWidth: 480 }],
    ["inspectorWidth null", { inspectorWidth: null }, { inspectorWidth: 380 }],
    ["theme sepia", { theme: "sepia" }, { theme: "sepia" }],
    ['theme "Dark"', { theme: "Dark" }, { theme: "light" }],
    ['sidebarCollapsed "true"', { sidebarCollapsed: "true" }, { sidebarCollapsed: false }],
    ["gutterOn false", { gutterOn: false }, { gutterOn: false }],
    ["gutterOn 0", { gutterOn: 0 }, { gutterOn: true }],
    ["rhymeColours null", { rhymeColours: null }, { rhymeColours: true }],
    ["autoCheckUpdates false", { autoCheckUpdates: false }, { autoCheckUpdates: false }],
    ["inspectorOpen true", { inspectorOpen: true }, { inspectorOpen: true }],
    ["inspectorTab share", { inspectorTab: "share" }, { inspectorTab: "share" }],
    ["inspectorTab notes", { inspectorTab: "notes" }, { inspectorTab: "workshop" }],
    ["craftSubTab devices", { craftSubTab: "devices" }, { craftSubTab: "devices" }],
    ["craftSubTab metre", { craftSubTab: "metre" }, { craftSubTab: "rhymes" }],
    ["lastOpenLocalId of 64 characters", { lastOpenLocalId: "a".repeat(64) }, { lastOpenLocalId: "a".repeat(64) }],
    ["lastOpenLocalId of 65 characters", { lastOpenLocalId: "a".repeat(65) }, { lastOpenLocalId: null }],
    ["lastOpenLocalId empty", { lastOpenLocalId: "" }, { lastOpenLocalId: null }],
    ["lastOpenLocalId a number", { lastOpenLocalId: 7 }, { lastOpenLocalId: null }],
    [
      "windowBounds in place",
      { windowBounds: { x: -20, y: 10.5, width: 1200, height: 800, extra: 1 } },
      { windowBounds: { x: -20, y: 10.5, width: 1200, height: 800 } },
    ],
    ["windowBounds of zero width", { windowBounds: { x: 0, y: 0, width: 0, height: 800 } }, { windowBounds: null }],
    ["windowBounds without y", { windowBounds: { x: 0, width: 10, height: 10 } }, { windowBounds: null }],
    ["windowBounds of text", { windowBounds: { x: "0", y: 0, width: 10, height: 10 } }, { windowBounds: null }],
    ["windowBounds an array", { windowBounds: [0, 0, 10, 10] }, { windowBounds: null }],
    ["expandedProjectIds [3, 7]", { expandedProjectIds: [3, 7] }, { expandedProjectIds: [3, 7] }],
    ["expandedProjectIds [3, -1]", { expandedProjectIds: [3, -1] }, { expandedProjectIds: [] }],
    ["expandedProjectIds [3, 1.5]", { expandedProjectIds: [3, 1.5] }, { expandedProjectIds: [] }],
    ['expandedProjectIds [3, "4"]', { expandedProjectIds: [3, "4"] }, { expandedProjectIds: [] }],
    ["expandedProjectIds [0]", { expandedProjectIds: [0] }, { expandedProjectIds: [] }],
    ["expandedProjectIds of 250 ids", { expandedProjectIds: ids(250) }, { expandedProjectIds: ids(200) }],
    ["expandedProjectIds not a list", { expandedProjectIds: 3 }, { expandedProjectIds: [] }],
  ];

  it.each(fields)("reads %s", (_case, stored, expected) => {
    expect(normalisePrefs(stored)).toEqual({ ...defaultPrefs, ...expected });
  });

  it("drops fields it does not know and keeps the good ones beside a bad one", () => {
    const normalised = normalisePrefs({ theme: "dark", sidebarWidth: "wide", legacyFont: "serif" });
    expect(normalised).toEqual({ ...defaultPrefs, theme: "dark" });
    expect(Object.keys(normalised).sort()).toEqual(Object.keys(defaultPrefs).sort());
  });

  it("never hands out the defaults' own list", () => {
    const first = normalisePrefs(undefined);
    first.expandedProjectIds.push(5);
    expect(normalisePrefs(undefined).expandedProjectIds).toEqual([]);
  });
});
