// The interface holds unsent writing in memory; a reload from the keyboard
// would drop it, so F5 and Ctrl+R do nothing in the window.

export interface KeyChord {
  key: string;
  ctrlKey: boolean;
  altKey: boolean;
}

/** True for F5, and for R with Ctrl held and Alt not held (any case). */
export function isReloadChord(chord: KeyChord): boolean {
  if (chord.key === "F5") return true;
  return chord.ctrlKey && !chord.altKey && chord.key.toLowerCase() === "r";
}

/**
 * Cancels reload chords on the window in the capture phase, before any view
 * sees them. Returns a function that removes the guard.
 */
export function installReloadGuard(target: Window = window): () => void {
  const onKeyDown = (event: KeyboardEvent) => {
    if (isReloadChord(event)) event.preventDefault();
  };
  target.addEventListener("keydown", onKeyDown, { capture: true });
  return () => target.removeEventListener("keydown", onKeyDown, { capture: true });
}
