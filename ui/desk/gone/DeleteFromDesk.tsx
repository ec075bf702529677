import { Button, Dialog, DialogActions, DialogTrigger, type ButtonSize } from "../../controls";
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
      {/* The only copy goes: an alert dialog that a stray press outside does not close. */}
      <Dialog role="alertdialog" title={deleteConfirmTitle(doc)} className="confirm-delete">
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
    </DialogTrigger>
  );
}
