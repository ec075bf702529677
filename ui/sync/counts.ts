import { textOfDocument } from "./textForm";

/**
 * The character count of a document: the length of its text form in UTF-16
 * code units, which is what the length limit is measured in.
 */
export function characterCount(document: unknown): number {
  return textOfDocument(document).length;
}

/** Words are what lies between runs of whitespace in the trimmed text. */
export function wordCount(text: string): number {
  const trimmed = text.trim();
  return trimmed === "" ? 0 : trimmed.split(/\s+/).length;
}
