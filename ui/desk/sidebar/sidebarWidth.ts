// How wide the sidebar may be, and how a width from the handle becomes one it
// may have. The stored preference follows the same rule when it is read.

export const SIDEBAR_MIN_WIDTH = 200;
export const SIDEBAR_MAX_WIDTH = 400;
/** The width of a sidebar whose width cannot be read. */
export const SIDEBAR_DEFAULT_WIDTH = 232;
/** How far one press of Left or Right on the handle moves it. */
export const SIDEBAR_KEY_STEP = 16;

/** A non-finite width becomes the default; a finite one is rounded and clamped to 200..400. */
export function normaliseSidebarWidth(width: number): number {
  if (!Number.isFinite(width)) return SIDEBAR_DEFAULT_WIDTH;
  return Math.min(SIDEBAR_MAX_WIDTH, Math.max(SIDEBAR_MIN_WIDTH, Math.round(width)));
}
