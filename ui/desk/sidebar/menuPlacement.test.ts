import { describe, expect, it } from "vitest";
import { menuPoints, placeMenu } from "./menuPlacement";

describe("placing a row's menu", () => {
  const window = { width: 1280, height: 800 };

  it.each([
    ["at the point when it fits", { x: 100, y: 200 }, 6, { left: 100, top: 200 }],
    ["left of the right edge, with room for 220 pixels", { x: 1200, y: 200 }, 6, { left: 1060, top: 200 }],
    ["above the bottom, with room for 30 pixels an item and 20 more", { x: 100, y: 700 }, 6, { left: 100, top: 600 }],
    ["above the bottom, for fewer items lower", { x: 100, y: 700 }, 2, { left: 100, top: 700 }],
    ["never nearer than 8 pixels to the left and top", { x: -40, y: 3 }, 6, { left: 8, top: 8 }],
  ])("%s", (_, point, items, want) => {
    expect(placeMenu(point, window, items)).toEqual(want);
  });

  it("keeps 8 pixels from the left and top when the window is too small for the menu", () => {
    expect(placeMenu({ x: 50, y: 90 }, { width: 200, height: 100 }, 6)).toEqual({ left: 8, top: 8 });
  });

  it.each([
    ["a right click: the pointer", menuPoints.pointer({ clientX: 140, clientY: 220 }), { x: 140, y: 220 }],
    [
      "Shift+F10: 24 pixels into the row, at its bottom",
      menuPoints.row({ left: 12, right: 220, top: 100, bottom: 130 }),
      { x: 36, y: 130 },
    ],
    [
      "⋯: 160 pixels left of the button, 2 below it",
      menuPoints.actionsButton({ left: 200, right: 224, top: 100, bottom: 124 }),
      { x: 40, y: 126 },
    ],
  ])("opens from %s", (_, point, want) => {
    expect(point).toEqual(want);
  });
});
