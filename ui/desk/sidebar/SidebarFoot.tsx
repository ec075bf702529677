import { useEffect, useState } from "react";
import { Button, Dialog, DialogActions } from "../../controls";
import { useAccount } from "../../service/account/AccountProvider";
import { useAuth } from "../../service/session/AuthProvider";
import { isGone } from "../../sync";
import { useEngine } from "../session";
import { sidebarTexts } from "./sidebarTexts";
import { signOutAsksFirst, signOutSentences, signOutTexts } from "./signOutTexts";

/** Where "Sync first" is: not started, sending, sent (to be checked), or could not send everything. */
type SyncFirst = "idle" | "sending" | "sent" | "failed";

/**
 * The foot of the sidebar: whether the desk reaches Kovani, and "Sign out". Signing out asks
 * first while something would be left behind, and offers to send the waiting edits before.
 */
export function SidebarFoot() {
  const { online, waitingToSend, documents, flush } = useEngine();
  const { signOut } = useAuth();
  const plan = useAccount().account?.plan;
  const goneCount = documents.filter(isGone).length;
  const [asking, setAsking] = useState(false);
  const [syncFirst, setSyncFirst] = useState<SyncFirst>("idle");
  const sending = syncFirst === "sending";

  // The flush has ended: the desk's count, as it stands now, says whether everything went.
  useEffect(() => {
    if (syncFirst !== "sent") return;
    if (waitingToSend === 0) void signOut();
    else setSyncFirst("failed");
  }, [syncFirst, waitingToSend, signOut]);

  function pressSignOut(): void {
    if (!signOutAsksFirst(waitingToSend, goneCount)) {
      void signOut();
      return;
    }
    setSyncFirst("idle");
    setAsking(true);
  }

  async function sendThenSignOut(): Promise<void> {
    setSyncFirst("sending");
    try {
      await flush();
      setSyncFirst("sent");
    } catch {
      setSyncFirst("failed");
    }
  }

  return (
    <footer className="sidebar-slot__account desk-sidebar__foot" data-plan={plan}>
      <span className="meta" data-online={online ? "true" : "false"}>
        {online ? sidebarTexts.online : sidebarTexts.offline}
      </span>
      <Button variant="quiet" size="small" className="sidebar-slot__sign-out" onPress={pressSignOut}>
        {signOutTexts.signOut}
      </Button>
      <Dialog
        role="alertdialog"
        title={signOutTexts.title}
        isOpen={asking}
        onOpenChange={(open) => {
          if (!open && !sending) setAsking(false);
        }}
        className="sign-out-confirm"
      >
        {signOutSentences(waitingToSend, goneCount).map((sentence) => (
          <p key={sentence}>{sentence}</p>
        ))}
        {syncFirst === "failed" && <p role="alert">{signOutTexts.flushFailed}</p>}
        <DialogActions>
          <Button isDisabled={sending} onPress={() => setAsking(false)}>
            {signOutTexts.cancel}
          </Button>
          <Button isDisabled={sending} onPress={() => void signOut()}>
            {signOutTexts.signOutAnyway}
          </Button>
          {(waitingToSend > 0 || sending) && (
            <Button variant="primary" isDisabled={sending} aria-busy={sending} onPress={() => void sendThenSignOut()}>
              {sending ? signOutTexts.sending : signOutTexts.syncFirst}
            </Button>
          )}
        </DialogActions>
      </Dialog>
    </footer>
  );
}
