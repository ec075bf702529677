import { describe, expect, it } from "vitest";
import { conflictPanelWidth, frameLayout } from "./screenPrefs";

describe("the frame's layout", () => {
  const prefs = { sidebarWidth: 260, sidebarCollapsed: false };
  it.each([
    {
      name: "a wide window",
      width: 1400,
      prefs,
      panel: 480,
      want: { narrow: false, overlayPanels: false, rail: false, noticeLeft: 260, noticeRight: 498 },
    },
    {
      name: "a wide window, no panel",
      width: 1400,
      prefs,
      panel: null,
      want: { narrow: false, overlayPanels: false, rail: false, noticeLeft: 260, noticeRight: 16 },
    },
    {
      name: "the panel floats under 1100",
      width: 1000,
      prefs,
      panel: 360,
      want: { narrow: false, overlayPanels: true, rail: false, noticeLeft: 260, noticeRight: 16 },
    },
    {
      name: "the rail under 900",
      width: 850,
      prefs,
      panel: null,
      want: { narrow: true, overlayPanels: true, rail: true, noticeLeft: 36, noticeRight: 16 },
    },
    {
      name: "a collapsed sidebar",
      width: 1400,
      prefs: { sidebarWidth: 260, sidebarCollapsed: true },
      panel: null,
      want: { narrow: false, overlayPanels: false, rail: true, noticeLeft: 36, noticeRight: 16 },
    },
  ])("$name", ({ width, prefs: given, panel, want }) => {
    expect(frameLayout(width, given, panel)).toEqual(want);
  });

  it.each([
    [1279, 360],
    [1280, 480],
  ])("a %i px window gives the conflict panel %i px", (width, panel) => {
    expect(conflictPanelWidth(width)).toBe(panel);
  });
});
