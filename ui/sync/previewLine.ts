/** The preview length of lists; pickers and registers ask for less. */
export const PREVIEW_MAX_LENGTH = 90;

/**
 * The first line of a text that holds something besides whitespace, trimmed,
 * and cut to `maximum` characters with a closing "…"; "" when there is none.
 */
export function previewLine(text: string, maximum: number = PREVIEW_MAX_LENGTH): string {
  for (const line of text.split("\n")) {
    const trimmed = line.trim();
    if (trimmed === "") continue;
    return trimmed.length > maximum ? `${trimmed.slice(0, Math.max(0, maximum - 1))}…` : trimmed;
  }
  return "";
}
