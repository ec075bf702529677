// Where the New menu opens: under the New button that opened it, or at a fixed
// spot near the window's top left when no New button is in view.

/** The menu's top-left corner, in window coordinates. */
export interface MenuPoint {
  x: number;
  y: number;
}

/** Without a New button in view, the menu opens here. */
export const NEW_MENU_FALLBACK: MenuPoint = { x: 24, y: 64 };

/** How far below the button's bottom edge the menu starts. */
export const NEW_MENU_GAP = 4;

/** The button's bottom-left corner, 4 px lower; the fallback spot without a button. */
export function newMenuPoint(anchor: Pick<DOMRect, "left" | "bottom"> | null): MenuPoint {
  if (anchor === null) return NEW_MENU_FALLBACK;
  return { x: anchor.left, y: anchor.bottom + NEW_MENU_GAP };
}
