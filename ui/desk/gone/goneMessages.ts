import { displayTitle, holdsUnsentWork, type StoredDocument } from "../../sync";
import type { CloseOutcome, DeleteOutcome, FilingOutcome, KeepOutcome } from "./goneFlows";

// What the writer reads about pieces the service deleted forever.

export const GONE_CHIP = "Deleted forever";
export const GONE_HEADING = "Deleted forever from Kovani";
export const GONE_SPOKEN = "Deleted forever from Kovani. Keep this piece as a new one, or close it.";
export const KEEP_ACTION = "Keep as a new piece";
export const CLOSE_ACTION = "Close";
export const DELETE_ACTION = "Delete from this desk…";
export const DELETE_CONFIRM_BODY =
  "Kovani no longer has this piece, so this is the only copy of its words. Deleting it here removes them for good.";
export const DELETE_FAILED_ALERT = "That piece couldn't be deleted just now. Try again.";

export function goneStatusSentence(doc: StoredDocument): string {
  return holdsUnsentWork(doc)
    ? "Deleted forever from Kovani — these words are only on this desk"
    : "Deleted forever from Kovani — this copy is only on this desk";
}

export function goneRowMarker(doc: StoredDocument): string {
  return holdsUnsentWork(doc) ? "Words only on this desk" : "Only on this desk";
}

/** The gone banner's body: one or two paragraphs. */
export function goneBannerBody(doc: StoredDocument): string[] {
  const body = holdsUnsentWork(doc)
    ? "Kovani no longer has this piece, so the words on this page are only on this desk. Keep them as a new piece and Kovani will save them. Close, and they stay on this desk, listed as deleted, until you decide."
    : "Kovani no longer has this piece. Keep it as a new piece, or close it and it won't be listed again.";
  return doc.conflict !== null
    ? [body, "It also had a version from another device that clashed with this one. Keeping it saves the words on this page."]
    : [body];
}

export const keepActionName = (doc: StoredDocument) => `${KEEP_ACTION}: ${displayTitle(doc.title)}`;
export const deleteActionName = (doc: StoredDocument) => `Delete from this desk: ${displayTitle(doc.title)}`;
export const deleteConfirmTitle = (doc: StoredDocument) => `Delete “${displayTitle(doc.title)}” from this desk?`;

const NOT_GONE = "Kovani has this piece again, so nothing was deleted.";
const MISSING = "That piece is no longer on this desk. It was already kept or deleted.";
const NOT_DONE = "That couldn't be done on this desk. Nothing was lost; try again.";

export function keepSentence(result: KeepOutcome): string {
  switch (result.outcome) {
    case "kept":
      return result.kept.filing.projectId !== null
        ? "Kept as a new piece. It goes back at the end of its book once Kovani has it; if that fails, it stays loose."
        : "Kept as a new piece.";
    case "not_gone":
      return NOT_GONE;
    case "missing":
      return MISSING;
    case "failed":
      return result.reason === "too_long"
        ? "This piece is over the length limit, so it can't be kept as a new piece until it's shortened."
        : NOT_DONE;
  }
}

/** The filing sentences joined into one, or null when there is nothing to say. */
export function filingSentence(result: FilingOutcome): string | null {
  const parts: string[] = [];
  if (result.book === "book_gone") parts.push("Its book is in Trash or deleted, so the new piece is loose.");
  if (result.book === "failed")
    parts.push("The new piece couldn't go back into its book, so it's loose. Move it from its row's menu.");
  if (result.form === "failed") parts.push("The new piece's poem form couldn't be set again. Pick it in the Scaffold tab.");
  return parts.length === 0 ? null : parts.join(" ");
}

/** Delete outcomes: a notice, or an alert for a refusal or failure. */
export function deleteSentence(result: DeleteOutcome): { notice: string } | { alert: string } {
  switch (result) {
    case "deleted":
      return { notice: "Deleted from this desk." };
    case "not_gone":
      return { notice: NOT_GONE };
    case "missing":
      return { notice: MISSING };
    case "refused":
    case "failed":
      return { alert: DELETE_FAILED_ALERT };
  }
}

export function closeFailedSentence(result: CloseOutcome): string | null {
  if (result.outcome === "closed") return null;
  return result.reason === "too_long"
    ? "This piece is over the length limit, so it can't be closed until it's shortened."
    : NOT_DONE;
}

export function goneStaysSentence(count: number): string {
  return count === 1
    ? "1 deleted-forever piece stays only on this desk."
    : `${count} deleted-forever pieces stay only on this desk.`;
}
