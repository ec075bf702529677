// Every desk action the writer can reach from the menu bar or the keyboard, by name.

export const commandIds = [
  "quit",
  "check-updates",
  "toggle-auto-updates",
  "new",
  "new-poem",
  "new-story",
  "new-project",
  "save-now",
  "pin-version",
  "export-docx",
  "export-pdf",
  "archive-poem",
  "delete-piece",
  "close-window",
  "bold",
  "italic",
  "scene-break",
  "passage-note",
  "toggle-sidebar",
  "sidebar-narrow",
  "sidebar-default",
  "sidebar-wide",
  "inspector",
  "inspector-workshop",
  "inspector-reports",
  "inspector-craft",
  "inspector-scaffold",
  "inspector-revisions",
  "inspector-share",
  "submit-rate",
  "submit-check",
  "submit-analyze",
  "read-aloud",
  "toggle-gutter",
  "toggle-rhyme-colours",
  "scansion-line",
  "inspector-narrow",
  "inspector-default",
  "inspector-wide",
  "versions",
  "quick-open",
  "go-progress",
  "go-arc",
  "theme-light",
  "theme-dark",
  "theme-sepia",
  "kovani-on-the-web",
] as const;

export type CommandId = (typeof commandIds)[number];

const known = new Set<string>(commandIds);

export function isCommandId(value: string): value is CommandId {
  return known.has(value);
}

/**
 * Commands whose views this build does not have yet. While nothing handles one, its menu item
 * reads "Soon" instead of being silently greyed out.
 */
export const commandsComingSoon: ReadonlySet<CommandId> = new Set<CommandId>([
  "pin-version",
  "export-docx",
  "export-pdf",
  "passage-note",
  "inspector",
  "inspector-workshop",
  "inspector-reports",
  "inspector-craft",
  "inspector-scaffold",
  "inspector-revisions",
  "inspector-share",
  "submit-rate",
  "submit-check",
  "submit-analyze",
  "read-aloud",
  "toggle-gutter",
  "toggle-rhyme-colours",
  "scansion-line",
  "inspector-narrow",
  "inspector-default",
  "inspector-wide",
  "versions",
  "go-progress",
  "go-arc",
  "check-updates",
  "toggle-auto-updates",
]);
