// The desk session: the provider every desk view reaches the engine through.
export { EngineProvider, useEngine, type EngineContextValue, type EngineProviderProps } from "./EngineProvider";
export {
  CLOSE_BUDGET_MS,
  KEEP_FOLLOW_LIMIT,
  UnsupportedDocumentError,
  createDeskSession,
  type DeskSession,
  type DeskSessionDeps,
  type DeskView,
} from "./deskSession";
export { createOpenPieces, type HandOver, type OpenPieces } from "./openPieces";
export { OWNER_MISMATCH_MESSAGE, START_FAILED_MESSAGE, UNREADABLE_MESSAGE, describeStartFailure } from "./startFailure";
