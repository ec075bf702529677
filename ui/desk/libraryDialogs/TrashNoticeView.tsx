import { useEffect, useId, useRef, useState } from "react";
import { Button } from "../../controls";
import { noticeView, useLibraryActions, useTrashList, type NoticeButton } from "../library";
import { useEngine } from "../session";
import "../screen/notice.css";
import "./libraryDialogs.css";

/**
 * The desk's trash notice at the bottom right: "Moved to Trash." with Undo, or what a trash
 * operation said, with "Restore the book" when that is the way on. A notice takes the focus
 * when it is shown unless it says otherwise, and hands it back when it goes.
 */
export function TrashNoticeView() {
  const { notice, clearNotice } = useTrashList();
  const { online } = useEngine();
  const actions = useLibraryActions();
  const [busy, setBusy] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  // Where the focus was before a notice took it, to go back there when the notice goes.
  const focusBefore = useRef<HTMLElement | null>(null);
  const textId = useId();

  const key = notice?.key ?? null;
  const view = notice === null ? null : noticeView(notice, online);
  const takesFocus = view?.takesFocus ?? false;

  useEffect(() => {
    if (key === null || !takesFocus) return;
    const active = document.activeElement;
    if (focusBefore.current === null && active instanceof HTMLElement && !box.current?.contains(active)) {
      focusBefore.current = active;
    }
    box.current?.focus();
  }, [key, takesFocus]);

  useEffect(() => {
    if (key !== null) return;
    const before = focusBefore.current;
    focusBefore.current = null;
    // Only when the notice held the focus as it went; otherwise the writer has moved on.
    const lost = document.activeElement === null || document.activeElement === document.body;
    if (before !== null && before.isConnected && lost) before.focus();
  }, [key]);

  if (notice === null || view === null) return null;

  async function run(work: () => Promise<unknown>) {
    if (busy) return;
    setBusy(true);
    try {
      await work();
    } finally {
      setBusy(false);
    }
  }

  const actionButton = (button: NoticeButton, onPress: () => void) => (
    <Button
      size="small"
      isDisabled={button.disabled || busy}
      aria-busy={busy}
      title={button.reason ?? undefined}
      onPress={onPress}
    >
      {button.label}
    </Button>
  );

  const restoreBookId = notice.kind === "said" ? notice.restoreBookId : null;
  return (
    <div
      ref={box}
      className="notice-box trash-notice"
      role="group"
      aria-labelledby={textId}
      tabIndex={-1}
      data-notice="trash"
      data-notice-kind={notice.kind}
    >
      {/* Alerts interrupt when they appear; polite notices wait their turn. */}
      <p id={textId} className="notice-box__text" role={view.live === "assertive" ? "alert" : "status"} aria-live={view.live}>
        {view.text}
      </p>
      <div className="trash-notice__actions">
        {view.undo !== null &&
          notice.kind === "moved" &&
          actionButton(view.undo, () => void run(() => actions.undo(notice.key, notice.moved)))}
        {view.restoreBook !== null &&
          restoreBookId !== null &&
          actionButton(view.restoreBook, () => void run(() => actions.restoreBookFromNotice(restoreBookId, notice.key)))}
        <Button size="small" variant="quiet" isDisabled={view.close.disabled} onPress={() => clearNotice(notice.key)}>
          {view.close.label}
        </Button>
        {view.note !== null && <span className="trash-notice__note">{view.note}</span>}
      </div>
    </div>
  );
}
