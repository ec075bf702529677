import { Button, Dialog, DialogActions, DialogTrigger, type ButtonSize, type DialogProps } from "../../controls";
import type { StoredDocument } from "../../sync";
import { DELETE_ACTION, DELETE_CONFIRM_BODY, deleteActionName, deleteConfirmTitle } from "./goneMessages";

/** "Delete from this desk…": asks first, and calls onConfirmed once the writer said Delete. */
export function DeleteFromDesk({
  doc,
  disabled = false,
  size,
  onConfirmed,
}: {
  doc: StoredDocument;
  disabled?: boolean;
  size?: ButtonSize;
  onConfirmed: () => void;
}) {
  return (
    <DialogTrigger>
      <Button size={size} aria-label={deleteActionName(doc)} isDisabled={disabled}>
        {DELETE_ACTION}
      </Button>
      <DeleteFromDeskDialog doc={doc} onConfirmed={onConfirmed} />
    </DialogTrigger>
  );
}

/**
 * The question before a gone piece leaves this desk: the only copy goes, so it is an alert
 * dialog that a stray press outside does not close. Inside a DialogTrigger, or opened by the
 * view with `isOpen`.
 */
export function DeleteFromDeskDialog({
  doc,
  onConfirmed,
  ...opening
}: { doc: StoredDocument; onConfirmed: () => void } & Pick<DialogProps, "isOpen" | "onOpenChange">) {
  return (
    <Dialog role="alertdialog" title={deleteConfirmTitle(doc)} className="confirm-delete" {...opening}>
      {(close) => (
        <>
          <p>{DELETE_CONFIRM_BODY}</p>
          <DialogActions>
            {/* The safe answer takes the focus. */}
            <Button autoFocus onPress={close}>
              Cancel
            </Button>
            <Button
              variant="danger"
              onPress={() => {
                close();
                onConfirmed();
              }}
            >
              Delete
            </Button>
          </DialogActions>
        </>
      )}
    </Dialog>
  );
}
