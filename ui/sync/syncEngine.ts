import { createEngineCore } from "./engineCore";
import { createGonePieces } from "./gonePieces";
import { createKeeping } from "./keepAsNew";
import { createListing } from "./listing";
import { createPulling } from "./pulling";
import { createRecovery } from "./recovery";
import { createSending } from "./sending";
import type { EngineOptions, SyncEngine } from "./syncEngineTypes";
import { createWriterOperations } from "./writerOperations";

// The sync engine: the one place that changes stored documents. Edits are
// stored at once and queued; each piece's queue is sent in order, one
// operation at a time; answers are adopted after re-reading the stored piece,
// because the writer may have typed meanwhile. Pulls bring the service's
// changes in, and pieces deleted forever on the service are kept or removed
// without losing words.
//
// The engine is composed of parts over one core (engineCore.ts): sending and
// answers, the writer's operations, pulling, gone pieces, keep-as-new,
// listing and recovery. What each part decides is a pure function in a
// *Decisions module; the parts read the store, apply the decisions in one
// store write per step and announce what changed.

export { DEFAULT_AUTOSAVE_DEBOUNCE_MS, DEFAULT_RETRY_DELAYS_MS, NO_UUID_MESSAGE } from "./engineCore";
export { GONE_REPROBE_MS, PROBE_LIMIT } from "./pullDecisions";
export { DRAIN_LIMIT, FLUSH_ROUND_LIMIT } from "./sending";

/** Builds the engine over a store and a transport; it is online from the start. */
export function createSyncEngine(options: EngineOptions): SyncEngine {
  const core = createEngineCore(options);
  // Sending and gone pieces need each other (a refused send may reveal a gone
  // piece, a lifted one is sent again): refusals reach `gone` once it exists.
  const sending = createSending(core, { refused: (op, error) => gone.refused(op, error) });
  const keeping = createKeeping(core, sending);
  const listing = createListing(core, keeping);
  const gone = createGonePieces(core, sending, keeping, listing);
  const pulling = createPulling(core, gone);
  const writer = createWriterOperations(core, sending);
  const { recover } = createRecovery(core, keeping);

  return {
    recover,
    setOnline: sending.setOnline,
    isOnline: () => core.online,
    createDocument: writer.createDocument,
    edit: writer.edit,
    archive: writer.archive,
    resolveConflict: writer.resolveConflict,
    flush: sending.flush,
    getDocument: (localId) => core.storage.getDocument(localId),
    queueDepth: () => core.storage.listPendingOps().length,
    subscribe: core.subscribe,
    dispose() {
      if (core.disposed) return;
      sending.cancelAllTimers();
      core.dispose();
    },
    pullAll: pulling.pullAll,
    pull: pulling.pull,
    isListed: listing.isListed,
    listDocuments: listing.listDocuments,
    forgetDocument: gone.forgetDocument,
    adoptFiling: writer.adoptFiling,
    markDeleted: (localId, deletedAt, updatedAt) => writer.setTrash(localId, deletedAt, updatedAt),
    markRestored: (localId, updatedAt) => writer.setTrash(localId, null, updatedAt),
    keepAsNew: keeping.keepAsNew,
    registerOpen: keeping.registerOpen,
    releaseOpen: keeping.releaseOpen,
  };
}
