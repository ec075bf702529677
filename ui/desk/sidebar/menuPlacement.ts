// Where a row's menu opens. The menu is placed at a point near what opened
// it, then kept inside the window: it never starts closer than 8 pixels to
// the left or top edge, leaves room for its 220-pixel width on the right, and
// for 30 pixels per item plus a margin at the bottom.

export interface Point {
  x: number;
  y: number;
}

export interface MenuPosition {
  left: number;
  top: number;
}

export interface WindowSize {
  width: number;
  height: number;
}

const EDGE = 8;
const MENU_WIDTH = 220;
const ITEM_HEIGHT = 30;
const FOOT_ROOM = 12;

/** The menu's top-left corner for a point, a window and its number of items. */
export function placeMenu(point: Point, window: WindowSize, itemCount: number): MenuPosition {
  return {
    left: Math.max(EDGE, Math.min(point.x, window.width - MENU_WIDTH)),
    top: Math.max(EDGE, Math.min(point.y, window.height - EDGE - FOOT_ROOM - ITEM_HEIGHT * itemCount)),
  };
}

/** The edges of an element on screen, as getBoundingClientRect gives them. */
export type Edges = Pick<DOMRect, "left" | "right" | "top" | "bottom">;

/** The points a menu opens from: the pointer, the row (Shift+F10), or the row's "⋯" button. */
export const menuPoints = {
  pointer: (event: { clientX: number; clientY: number }): Point => ({ x: event.clientX, y: event.clientY }),
  row: (row: Edges): Point => ({ x: row.left + 24, y: row.bottom }),
  actionsButton: (button: Edges): Point => ({ x: button.left - 160, y: button.bottom + 2 }),
};

/** A submenu opens 4 pixels in from its item's right edge and 4 pixels above its top. */
export const SUBMENU_OVERLAP = 4;
