/** The stored title of a piece the writer has not named. */
export const UNTITLED_DRAFT_TITLE = "Untitled draft";

/** How a piece without a title is shown. */
export const UNTITLED_DISPLAY_TITLE = "Untitled";

export const TITLE_MAX_LENGTH = 200;

/** The form every stored title is kept in: trimmed, at most 200 characters, never empty. */
export function normaliseTitle(title: string): string {
  const trimmed = title.trim();
  if (trimmed === "") return UNTITLED_DRAFT_TITLE;
  // Cutting can leave whitespace at the new end.
  const cut = trimmed.slice(0, TITLE_MAX_LENGTH).trim();
  return cut === "" ? UNTITLED_DRAFT_TITLE : cut;
}

function isUntitled(trimmed: string): boolean {
  return trimmed === "" || trimmed === UNTITLED_DRAFT_TITLE;
}

/** The title shown in lists, headings and pickers. */
export function displayTitle(title: string): string {
  const trimmed = title.trim();
  return isUntitled(trimmed) ? UNTITLED_DISPLAY_TITLE : trimmed;
}

/** What the title field holds: empty for an untitled piece, so that its placeholder shows. */
export function titleFieldText(title: string): string {
  return isUntitled(title.trim()) ? "" : title;
}

/** A title as typed into the title field, cut to the longest a title may be. */
export function cutTypedTitle(typed: string): string {
  return typed.slice(0, TITLE_MAX_LENGTH);
}
