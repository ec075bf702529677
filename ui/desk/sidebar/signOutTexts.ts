// What the sidebar's "Sign out" says when signing out now would leave
// something behind: edits not yet sent, and pieces the service deleted
// forever that only this desk still holds.

export const signOutTexts = {
  signOut: "Sign out",
  title: "Sign out?",
  syncFirst: "Sync first",
  sending: "Sending…",
  signOutAnyway: "Sign out anyway",
  cancel: "Cancel",
  flushFailed:
    "Kovani could not be reached just now. You can sign out anyway — your writing stays on this machine and goes up next time you sign in.",
} as const;

/** Signing out asks first while edits wait to be sent or the desk lists pieces deleted forever. */
export function signOutAsksFirst(waitingToSend: number, goneCount: number): boolean {
  return waitingToSend > 0 || goneCount > 0;
}

/** The confirmation's sentences, one for what waits and one for what stays only here. */
export function signOutSentences(waitingToSend: number, goneCount: number): string[] {
  const sentences: string[] = [];
  if (waitingToSend === 1) sentences.push("1 edit hasn't reached Kovani yet.");
  else if (waitingToSend > 1) sentences.push(`${waitingToSend} edits haven't reached Kovani yet.`);
  if (goneCount === 1) sentences.push("1 deleted-forever piece stays only on this desk.");
  else if (goneCount > 1) sentences.push(`${goneCount} deleted-forever pieces stay only on this desk.`);
  return sentences;
}
