// The device preferences the main screen reads and changes. The preferences themselves belong
// to the app; it hands the screen this much of them.

export interface ScreenPrefs {
  /** The preferences file has been read. */
  ready: boolean;
  sidebarWidth: number;
  sidebarCollapsed: boolean;
  lastOpenLocalId: string | null;
  /** The books whose pieces the sidebar shows beneath them. */
  expandedProjectIds: number[];
}

export type SetScreenPrefs = (patch: Partial<Omit<ScreenPrefs, "ready">>) => void;

/** The sidebar widths of the View menu's "Sidebar width". */
export const sidebarWidths = { narrow: 200, default: 232, wide: 400 } as const;

/** Under this window width the sidebar becomes an overlay. */
export const NARROW_WINDOW_PX = 900;
/** Under this window width the side panel floats over the page. */
export const OVERLAY_PANELS_PX = 1100;
/** The rail that stands in for a collapsed sidebar. */
export const RAIL_PX = 36;

/** The conflict panel's width for a window of `windowWidth`. */
export function conflictPanelWidth(windowWidth: number): number {
  return windowWidth >= 1280 ? 480 : 360;
}

export interface FrameLayout {
  narrow: boolean;
  overlayPanels: boolean;
  /** The rail shows instead of the sidebar. */
  rail: boolean;
  /** Where notices keep clear of the sidebar and the side panel. */
  noticeLeft: number;
  noticeRight: number;
}

/** How the frame lays out for a window width, the sidebar preferences and a side panel's width. */
export function frameLayout(
  windowWidth: number,
  prefs: Pick<ScreenPrefs, "sidebarWidth" | "sidebarCollapsed">,
  panelWidth: number | null,
): FrameLayout {
  const narrow = windowWidth < NARROW_WINDOW_PX;
  const overlayPanels = windowWidth < OVERLAY_PANELS_PX;
  const rail = narrow || prefs.sidebarCollapsed;
  return {
    narrow,
    overlayPanels,
    rail,
    noticeLeft: rail ? RAIL_PX : prefs.sidebarWidth,
    noticeRight: 16 + (panelWidth !== null && !overlayPanels ? panelWidth + 2 : 0),
  };
}
