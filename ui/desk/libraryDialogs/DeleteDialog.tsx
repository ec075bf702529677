import { useState } from "react";
import { useMatch, useNavigate } from "react-router";
import { Button, Dialog, DialogActions } from "../../controls";
import { DeskApiError } from "../../service";
import { useDeskApi } from "../../service/account/AccountProvider";
import { holdsUnsentWork } from "../../sync";
import { useDeskCommands } from "../commands";
import { useDeskPage } from "../deskPage/DeskPageProvider";
import {
  deleteBookBody,
  deleteBookTitle,
  deletedForeverSentence,
  deleteDialogTexts,
  deletePieceTitle,
  useBookList,
} from "../library";
import { routePaths } from "../routePaths";
import { useEngine } from "../session";
import "./libraryDialogs.css";

/** What the delete dialog deletes: a piece of this desk, or a book of the book list. */
export type DeleteTarget = { type: "piece"; localId: string } | { type: "book"; projectId: number };

export interface DeleteDialogProps {
  /** Null while the dialog is closed. */
  target: DeleteTarget | null;
  onClose(): void;
}

/**
 * Deleting when the service keeps no Trash: at once and for good, after the writer said so. A
 * piece's own words stay on this desk while any of them were never sent.
 */
export function DeleteDialog({ target, onClose }: DeleteDialogProps) {
  const [busy, setBusy] = useState(false);
  const [failed, setFailed] = useState(false);
  const session = useEngine();
  const api = useDeskApi();
  const bookList = useBookList();
  const page = useDeskPage();
  const { bus } = useDeskCommands();
  const navigate = useNavigate();
  const bookOnScreen = useMatch(routePaths.project)?.params.projectId ?? null;

  // A new target starts without the last one's failure.
  const [shownFor, setShownFor] = useState(target);
  if (shownFor !== target) {
    setShownFor(target);
    setFailed(false);
  }

  if (target === null) return null;

  let title: string;
  let body: string;
  if (target.type === "piece") {
    title = deletePieceTitle(session.storedDocument(target.localId)?.title ?? "");
    body = deleteDialogTexts.pieceBody;
  } else {
    const book = [...bookList.active, ...bookList.archived].find((candidate) => candidate.id === target.projectId);
    title = deleteBookTitle(book?.title ?? "");
    body = deleteBookBody(book?.pieceCount ?? bookList.details.get(target.projectId)?.pieces.length ?? 0);
  }

  /** Answers whether the piece is deleted. */
  async function deletePiece(localId: string): Promise<boolean> {
    const wasOpen = page.handOverOf(localId) !== null;
    let doc = session.storedDocument(localId);
    try {
      // The service must hold the last words typed, so that a copy kept here is whole.
      await bus.runAsync("save-now");
      doc = session.storedDocument(localId);
      if (doc === null || doc.id === null) return false;
      await api.deleteDraft(doc.id);
    } catch (error) {
      // Already gone from the service is what was asked for.
      if (!(error instanceof DeskApiError && error.code === "not_found")) return false;
    }
    if (doc === null) return false;
    onClose();
    if (doc.projectId !== null) void bookList.refresh();
    const sent = !holdsUnsentWork(session.storedDocument(localId) ?? doc);
    if (sent && wasOpen) {
      navigate(routePaths.home);
      await page.whenLetGo(localId);
    }
    let forgotten = false;
    try {
      forgotten = await session.forgetDocument(localId, { onlyIfSent: true });
    } catch {
      // The copy stays on the desk, which then says so.
    }
    if (!forgotten) page.say(deletedForeverSentence(true));
    return true;
  }

  async function deleteBook(projectId: number): Promise<boolean> {
    try {
      await bookList.deleteProject(projectId);
    } catch {
      return false;
    }
    onClose();
    if (bookOnScreen === String(projectId)) navigate(routePaths.home);
    return true;
  }

  async function confirm() {
    if (busy || target === null) return;
    setBusy(true);
    setFailed(false);
    const deleted = target.type === "piece" ? await deletePiece(target.localId) : await deleteBook(target.projectId);
    setBusy(false);
    if (!deleted) setFailed(true);
  }

  return (
    <Dialog
      role="alertdialog"
      title={title}
      isOpen
      onOpenChange={(open) => {
        if (!open && !busy) onClose();
      }}
      className="delete-dialog"
    >
      <p className="delete-dialog__body">{body}</p>
      {failed && (
        <p className="delete-dialog__failure" role="alert">
          {deleteDialogTexts.failed}
        </p>
      )}
      <DialogActions>
        {/* The safe answer takes the focus. */}
        <Button autoFocus isDisabled={busy} onPress={onClose}>
          {deleteDialogTexts.cancel}
        </Button>
        <Button variant="danger" isDisabled={busy} aria-busy={busy} onPress={() => void confirm()}>
          {target.type === "piece" ? deleteDialogTexts.deletePiece : deleteDialogTexts.deleteBook}
        </Button>
      </DialogActions>
    </Dialog>
  );
}
