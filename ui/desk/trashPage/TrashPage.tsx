import { useEffect, useState } from "react";
import { Button, Dialog, DialogActions } from "../../controls";
import { useAccount } from "../../service/account/AccountProvider";
import { capabilityGate } from "../../service/account/capabilities";
import {
  bookInTrashNote,
  connectionSentence,
  deleteForeverLabel,
  purgeBookConfirmation,
  purgePieceConfirmation,
  restoreLabel,
  restoreTargetOfRow,
  serviceHost,
  trashPageTexts,
  useLibraryActions,
  useTrashList,
  type PurgeConfirmation,
  type TrashListStatus,
  type TrashRow,
} from "../library";
import { useEngine } from "../session";
import "../libraryDialogs/libraryControls.css";
import "./trashPage.css";

function confirmationOf(row: TrashRow): PurgeConfirmation {
  return row.type === "book" ? purgeBookConfirmation(row.kind, row.pieceCount) : purgePieceConfirmation(row.word);
}

/**
 * The Trash page: what is in Trash, newest first, with Restore and Delete forever. Outcomes are
 * said in the desk's trash notice; one operation runs at a time.
 */
export function TrashPage() {
  const session = useEngine();
  const account = useAccount();
  const trash = useTrashList();
  const actions = useLibraryActions();
  const [busy, setBusy] = useState(false);
  const [confirming, setConfirming] = useState<TrashRow | null>(null);
  const blocked = capabilityGate(account.capability("trash"), session.online);
  const { refresh } = trash;

  useEffect(() => {
    void refresh();
  }, [refresh]);

  async function restore(row: TrashRow) {
    if (busy || blocked !== null) return;
    setBusy(true);
    try {
      await actions.restore(restoreTargetOfRow(row));
    } finally {
      setBusy(false);
    }
  }

  const unavailable = busy || blocked !== null;
  return (
    <section className="trash-page" data-route="trash">
      <div className="trash-page__content">
        <h1 className="trash-page__title">{trashPageTexts.heading}</h1>
        <p className="trash-page__intro">{trashPageTexts.intro}</p>
        {blocked !== null && (
          <p className="trash-page__blocked" data-trash-blocked="">
            {blocked}
          </p>
        )}
        {trash.rows.length === 0 ? (
          <EmptyTrash status={trash.status} blocked={blocked} retry={() => void refresh()} />
        ) : (
          <ul className="trash-rows">
            {trash.rows.map((row) => (
              <li key={`${row.type}:${row.id}`} className="trash-row" data-trash-row={row.type} data-trash-id={row.id}>
                <div className="trash-row__main">
                  <span className="trash-row__title">{row.title}</span>
                  <span className="trash-row__meta">{row.meta}</span>
                  {row.type === "draft" && row.bookInTrash && (
                    <span className="trash-row__note">{bookInTrashNote(row.word)}</span>
                  )}
                </div>
                <div className="trash-row__actions">
                  <Button
                    size="small"
                    aria-label={restoreLabel(row.title)}
                    isDisabled={unavailable}
                    aria-busy={busy}
                    title={blocked ?? undefined}
                    onPress={() => void restore(row)}
                  >
                    {trashPageTexts.restore}
                  </Button>
                  <Button
                    size="small"
                    variant="danger"
                    aria-label={deleteForeverLabel(row.title)}
                    isDisabled={unavailable}
                    title={blocked ?? undefined}
                    onPress={() => setConfirming(row)}
                  >
                    {trashPageTexts.deleteForever}
                  </Button>
                </div>
              </li>
            ))}
          </ul>
        )}
      </div>
      {confirming !== null && (
        <PurgeDialog
          row={confirming}
          blocked={blocked}
          busy={busy}
          setBusy={setBusy}
          purge={actions.purge}
          close={() => setConfirming(null)}
        />
      )}
    </section>
  );
}

function EmptyTrash({ status, blocked, retry }: { status: TrashListStatus; blocked: string | null; retry: () => void }) {
  // Offline or not offered, the line above says why nothing is listed.
  if (blocked !== null) return null;
  if (status === "failed") {
    return (
      <div className="trash-page__empty" role="alert">
        <p>{connectionSentence(null, serviceHost())}</p>
        <Button onPress={retry}>{trashPageTexts.tryAgain}</Button>
      </div>
    );
  }
  if (status === "ready") return <p className="trash-page__empty">{trashPageTexts.empty}</p>;
  return <div className="library-busy trash-page__busy" aria-busy="true" data-trash-loading="" />;
}

interface PurgeDialogProps {
  row: TrashRow;
  blocked: string | null;
  busy: boolean;
  setBusy(busy: boolean): void;
  purge: ReturnType<typeof useLibraryActions>["purge"];
  close(): void;
}

/** Asks before deleting forever; a refusal without a sentence of its own stays here as the error line. */
function PurgeDialog({ row, blocked, busy, setBusy, purge, close }: PurgeDialogProps) {
  const [errorLine, setErrorLine] = useState<string | null>(null);
  const confirmation = confirmationOf(row);

  async function confirm() {
    if (busy || blocked !== null) return;
    setBusy(true);
    setErrorLine(null);
    try {
      const result = await purge(row);
      if (result.outcome === "failed") setErrorLine(result.errorLine);
      else close();
    } finally {
      setBusy(false);
    }
  }

  return (
    <Dialog
      role="alertdialog"
      title={confirmation.title}
      isOpen
      onOpenChange={(open) => {
        if (!open && !busy) close();
      }}
      className="trash-confirm"
    >
      <p>{confirmation.body}</p>
      {errorLine !== null && (
        <p className="trash-confirm__error" role="alert">
          {errorLine}
        </p>
      )}
      <DialogActions>
        <Button autoFocus isDisabled={busy} onPress={close}>
          {trashPageTexts.cancel}
        </Button>
        <Button
          variant="danger"
          isDisabled={busy || blocked !== null}
          aria-busy={busy}
          title={blocked ?? undefined}
          onPress={() => void confirm()}
        >
          {trashPageTexts.deleteForever}
        </Button>
      </DialogActions>
    </Dialog>
  );
}
