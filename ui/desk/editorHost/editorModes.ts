import { documentsEqual, type DocumentJson } from "../../sync";

// What the editor host may do with a piece: pure decisions from the piece and the screen.

export interface ModeFacts {
  /** The stored document passes the supported-document check for its kind. */
  supported: boolean;
  /** The piece's sync state is conflict. */
  conflicted: boolean;
  screenCount: number;
  storedCount: number;
  limit: number;
}

export interface EditorModes {
  readOnlyTitle: boolean;
  /** In conflict with a text over the limit: the body stays editable so it can be shortened. */
  trimming: boolean;
  editable: boolean;
}

export function editorModes(facts: ModeFacts): EditorModes {
  const readOnlyTitle = facts.conflicted || !facts.supported;
  const trimming = facts.conflicted && facts.supported && (facts.screenCount > facts.limit || facts.storedCount > facts.limit);
  return { readOnlyTitle, trimming, editable: !readOnlyTitle || trimming };
}

export type IntakeDecision = "holding-keystrokes" | "already-known" | "own-echo" | "adopt";

export interface IntakeFacts {
  /** Keystrokes are pending or being committed. */
  holding: boolean;
  stored: DocumentJson;
  /** The last stored text the screen took in. */
  knownStore: DocumentJson;
  /** What the editor shows. */
  onScreen: DocumentJson;
}

/** What a new stored version of the open piece does to the screen. */
export function intakeDecision(facts: IntakeFacts): IntakeDecision {
  if (facts.holding) return "holding-keystrokes";
  if (documentsEqual(facts.stored, facts.knownStore)) return "already-known";
  if (documentsEqual(facts.stored, facts.onScreen)) return "own-echo";
  return "adopt";
}
