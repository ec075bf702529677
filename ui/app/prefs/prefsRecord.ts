// The device preferences: how the writer left the desk. Every field has a
// default; a stored value of the wrong type or out of its set falls back to
// that field's value on bad input, and fields not listed are dropped.

export const paperThemes = ["light", "dark", "sepia"] as const;
export type PaperTheme = (typeof paperThemes)[number];

export const inspectorTabs = ["workshop", "reports", "craft", "scaffold", "revisions", "share"] as const;
export type InspectorTab = (typeof inspectorTabs)[number];

export const craftSubTabs = ["rhymes", "devices"] as const;
export type CraftSubTab = (typeof craftSubTabs)[number];

/** The window's place in physical pixels. */
export interface WindowBounds {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface Prefs {
  sidebarWidth: number;
  sidebarCollapsed: boolean;
  theme: PaperTheme;
  lastOpenLocalId: string | null;
  windowBounds: WindowBounds | null;
  inspectorOpen: boolean;
  inspectorTab: InspectorTab;
  inspectorWidth: number;
  gutterOn: boolean;
  rhymeColours: boolean;
  craftSubTab: CraftSubTab;
  expandedProjectIds: number[];
  autoCheckUpdates: boolean;
}

export const defaultPrefs: Readonly<Prefs> = Object.freeze({
  sidebarWidth: 232,
  sidebarCollapsed: false,
  theme: "light",
  lastOpenLocalId: null,
  windowBounds: null,
  inspectorOpen: false,
  inspectorTab: "workshop",
  inspectorWidth: 380,
  gutterOn: true,
  rhymeColours: true,
  craftSubTab: "rhymes",
  expandedProjectIds: [],
  autoCheckUpdates: true,
});

export const sidebarWidthRange = { min: 200, max: 400 } as const;
export const inspectorWidthRange = { min: 320, max: 480 } as const;
export const maxExpandedProjectIds = 200;

function width(value: unknown, fallback: number, range: { min: number; max: number }): number {
  if (typeof value !== "number" || !Number.isFinite(value)) return fallback;
  return Math.min(range.max, Math.max(range.min, Math.round(value)));
}

function boolean(value: unknown, fallback: boolean): boolean {
  return typeof value === "boolean" ? value : fallback;
}

function oneOf<T extends string>(value: unknown, allowed: readonly T[], fallback: T): T {
  return typeof value === "string" && (allowed as readonly string[]).includes(value) ? (value as T) : fallback;
}

function localId(value: unknown): string | null {
  return typeof value === "string" && value.length >= 1 && value.length <= 64 ? value : null;
}

function isFiniteNumber(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

function windowBounds(value: unknown): WindowBounds | null {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
  const { x, y, width: w, height: h } = value as Record<string, unknown>;
  if (!isFiniteNumber(x) || !isFiniteNumber(y) || !isFiniteNumber(w) || !isFiniteNumber(h)) return null;
  if (w <= 0 || h <= 0) return null;
  return { x, y, width: w, height: h };
}

function expandedProjectIds(value: unknown): number[] {
  if (!Array.isArray(value)) return [];
  // One bad element spoils the whole list.
  if (!value.every((id) => typeof id === "number" && Number.isSafeInteger(id) && id > 0)) return [];
  return (value as number[]).slice(0, maxExpandedProjectIds);
}

/** The preferences record a stored value gives; anything but a non-array object gives the defaults. */
export function normalisePrefs(value: unknown): Prefs {
  if (typeof value !== "object" || value === null || Array.isArray(value)) {
    return { ...defaultPrefs, expandedProjectIds: [] };
  }
  const stored = value as Record<string, unknown>;
  return {
    sidebarWidth: width(stored.sidebarWidth, defaultPrefs.sidebarWidth, sidebarWidthRange),
    sidebarCollapsed: boolean(stored.sidebarCollapsed, defaultPrefs.sidebarCollapsed),
    theme: oneOf(stored.theme, paperThemes, defaultPrefs.theme),
    lastOpenLocalId: localId(stored.lastOpenLocalId),
    windowBounds: windowBounds(stored.windowBounds),
    inspectorOpen: boolean(stored.inspectorOpen, defaultPrefs.inspectorOpen),
    inspectorTab: oneOf(stored.inspectorTab, inspectorTabs, defaultPrefs.inspectorTab),
    inspectorWidth: width(stored.inspectorWidth, defaultPrefs.inspectorWidth, inspectorWidthRange),
    gutterOn: boolean(stored.gutterOn, defaultPrefs.gutterOn),
    rhymeColours: boolean(stored.rhymeColours, defaultPrefs.rhymeColours),
    craftSubTab: oneOf(stored.craftSubTab, craftSubTabs, defaultPrefs.craftSubTab),
    expandedProjectIds: expandedProjectIds(stored.expandedProjectIds),
    autoCheckUpdates: boolean(stored.autoCheckUpdates, defaultPrefs.autoCheckUpdates),
  };
}
