import { characterCount, type ResolveChoice, type StoredDocument } from "../../sync";
import { HandOverFailedError } from "../gone/handOver";

// The two choices of the conflict panel. Each first hands over the writer's
// last keystrokes, so the engine decides on what is really on the device.

export type KeepRefusal = "too_long" | "not_saved";

/** A choice was stopped before anything was sent or changed. */
export class KeepRefusedError extends Error {
  constructor(
    readonly reason: KeepRefusal,
    /** The length of the stored text when it was measured over the limit; null when not measured. */
    readonly measuredLength: number | null = null,
  ) {
    super(`keep_refused:${reason}`);
    this.name = "KeepRefusedError";
  }
}

/** What the choices need from the desk session and the editor. */
export interface ConflictActionDeps {
  /** The hand-over of the piece when it is open in the editor, else null. */
  handOverOf(localId: string): (() => Promise<void>) | null;
  storedDocument(localId: string): StoredDocument | null;
  resolveConflict(localId: string, choice: ResolveChoice): Promise<StoredDocument | null>;
  /** The piece's length limit. */
  limit: number;
}

async function handOver(deps: ConflictActionDeps, localId: string): Promise<void> {
  const commit = deps.handOverOf(localId);
  if (commit === null) return;
  try {
    await commit();
  } catch (failure) {
    if (failure instanceof HandOverFailedError) {
      throw new KeepRefusedError(failure.reason === "too_long" ? "too_long" : "not_saved");
    }
    throw failure;
  }
}

/**
 * Keeps the device's version: queues it as a resolve and sends it. Fails with
 * `KeepRefusedError` when the hand-over fails or the stored text is over the
 * limit (a resolve over the limit would only be refused), and with
 * Error("keep_unavailable") when the piece is gone from the store. A piece no
 * longer in conflict is left as it is.
 */
export async function keepMine(deps: ConflictActionDeps, localId: string): Promise<StoredDocument | null> {
  await handOver(deps, localId);
  const stored = deps.storedDocument(localId);
  if (stored === null) throw new Error("keep_unavailable");
  if (stored.conflict === null) return stored;
  const length = characterCount(stored.contentJson);
  if (length > deps.limit) throw new KeepRefusedError("too_long", length);
  return deps.resolveConflict(localId, "keep_mine");
}

/**
 * Replaces the device's text with the service's version. The engine refuses
 * (and marks the conflict blocked) when the service has no copy of the
 * device's version or the writer changed it since. Not a hook despite its
 * name; the hooks lint flags a direct call outside a component, so callers
 * bind it under another name (see the tests).
 */
export async function takeTheirs(deps: ConflictActionDeps, localId: string): Promise<StoredDocument | null> {
  await handOver(deps, localId);
  return deps.resolveConflict(localId, "keep_server");
}
