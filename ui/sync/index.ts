// The document model of a piece: its JSON contract, text form, counts,
// limits, titles and equality, shared by the desk store, the sync engine,
// the conflict panel and the editor.

export { isPieceKind, pieceKinds, type PieceKind } from "./pieceKind";
export { POEM_LENGTH_LIMIT, STORY_LENGTH_LIMIT, lengthLimit, type CapabilityState } from "./lengthLimit";
export {
  MAX_TOP_LEVEL_BLOCKS,
  NESTING_LIMIT,
  documentJsonSchema,
  isDocumentJson,
  isJsonObject,
  type BlockJson,
  type DocumentJson,
  type HardBreakJson,
  type HeadingJson,
  type InlineJson,
  type MarkJson,
  type ParagraphJson,
  type SceneBreakJson,
  type TextJson,
} from "./documentJson";
export { SCENE_BREAK_TEXT, documentOfText, textOfDocument } from "./textForm";
export { characterCount, wordCount } from "./counts";
export {
  TITLE_MAX_LENGTH,
  UNTITLED_DISPLAY_TITLE,
  UNTITLED_DRAFT_TITLE,
  cutTypedTitle,
  displayTitle,
  normaliseTitle,
  titleFieldText,
} from "./titles";
export { PREVIEW_MAX_LENGTH, previewLine } from "./previewLine";
export { documentsEqual, titlesEqual } from "./equality";

// The device desk store: one file per service origin and account.
export { openDeskStore, type DeskStore, type DeskStoreChanges, type DeskStoreHost } from "./deskStore";
export { StorageCorruptError, StorageRetiredError, StoreOwnerMismatchError, StoreUnreadableError } from "./deskStoreErrors";
export { BLANK_OWNER_MESSAGE, deskStoreFileName, fnv1a32, fnv1a32Hex, type DeskOwner } from "./deskStoreFileName";
export {
  conflictRecordSchema,
  lastErrorSchema,
  localIdSchema,
  pendingOpPayloadSchema,
  pendingOpSchema,
  pendingOpTypes,
  storedDocumentSchema,
  syncStates,
  type ConflictRecord,
  type LastError,
  type PendingOp,
  type PendingOpPayload,
  type PendingOpType,
  type StoredDocument,
  type SyncState,
} from "./deskStoreRecords";

// The sync engine: sending, pulling, gone pieces and keep-as-new.
export {
  DEFAULT_AUTOSAVE_DEBOUNCE_MS,
  DEFAULT_RETRY_DELAYS_MS,
  DRAIN_LIMIT,
  FLUSH_ROUND_LIMIT,
  GONE_REPROBE_MS,
  NO_UUID_MESSAGE,
  PROBE_LIMIT,
  createSyncEngine,
} from "./syncEngine";
export { holdsUnsentWork, isGone } from "./pieceState";
export { mergeRecord, recordDocument, type MergeRequest } from "./mergeRecord";
export { createSerialSection, type SerialSection } from "./serialSection";
export type {
  DocumentChange,
  EditOptions,
  EngineEvent,
  EngineListener,
  EngineOptions,
  EngineScheduler,
  EngineTelemetry,
  EngineTelemetryEvent,
  FilingEntry,
  ForgetOptions,
  KeepResult,
  ListingOptions,
  ResolveChoice,
  SyncEngine,
  SyncTransport,
  TimerHandle,
} from "./syncEngineTypes";
