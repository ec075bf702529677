import { useEffect, useRef } from "react";
import type { StoredDocument } from "../../sync";
import { DELETE_CONFIRM_BODY, deleteConfirmTitle } from "./goneMessages";

/** Asks before a gone piece's only copy is deleted from this desk. */
export function ConfirmDelete({ doc, onDelete, onCancel }: { doc: StoredDocument; onDelete: () => void; onCancel: () => void }) {
  const cancel = useRef<HTMLButtonElement | null>(null);
  // The safe answer takes the focus.
  useEffect(() => cancel.current?.focus(), []);
  const titleId = `confirm-delete-${doc.localId}`;
  return (
    <div className="confirm-delete" role="alertdialog" aria-modal="true" aria-labelledby={titleId}>
      <h2 id={titleId}>{deleteConfirmTitle(doc)}</h2>
      <p>{DELETE_CONFIRM_BODY}</p>
      <button type="button" onClick={onDelete}>
        Delete
      </button>
      <button type="button" ref={cancel} onClick={onCancel}>
        Cancel
      </button>
    </div>
  );
}
