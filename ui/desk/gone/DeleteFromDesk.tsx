import { useEffect, useRef, useState } from "react";
import type { StoredDocument } from "../../sync";
import { DELETE_ACTION, DELETE_CONFIRM_BODY, deleteActionName, deleteConfirmTitle } from "./goneMessages";

/** Asks before a gone piece's only copy is deleted from this desk. */
function ConfirmDelete({ doc, onDelete, onCancel }: { doc: StoredDocument; onDelete: () => void; onCancel: () => void }) {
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

/** "Delete from this desk…": asks first, and calls onConfirmed once the writer said Delete. */
export function DeleteFromDesk({
  doc,
  disabled = false,
  onConfirmed,
}: {
  doc: StoredDocument;
  disabled?: boolean;
  onConfirmed: () => void;
}) {
  const [confirming, setConfirming] = useState(false);
  return (
    <>
      <button type="button" aria-label={deleteActionName(doc)} disabled={disabled} onClick={() => setConfirming(true)}>
        {DELETE_ACTION}
      </button>
      {confirming && (
        <ConfirmDelete
          doc={doc}
          onCancel={() => setConfirming(false)}
          onDelete={() => {
            setConfirming(false);
            onConfirmed();
          }}
        />
      )}
    </>
  );
}
