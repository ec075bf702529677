// The library's own failures, besides the Desk API's. Each is a closed list
// of codes; the message is the code, and views turn codes into sentences.

export const trashErrorCodes = ["unsent_writing", "needs_resolving", "gone_forever", "not_on_server"] as const;
export type TrashErrorCode = (typeof trashErrorCodes)[number];

/** A trash operation refused before or after asking the service. */
export class TrashError extends Error {
  override readonly name = "TrashError";
  readonly code: TrashErrorCode;
  /** For `gone_forever`: this desk still holds words of the piece that the service never had. */
  readonly localWordsRemain: boolean;

  constructor(code: TrashErrorCode, details: { localWordsRemain?: boolean } = {}) {
    super(code);
    this.code = code;
    this.localWordsRemain = details.localWordsRemain ?? false;
  }
}

export const libraryUnavailableCodes = ["projects_not_served", "engine_unavailable"] as const;
export type LibraryUnavailableCode = (typeof libraryUnavailableCodes)[number];

/**
 * The library cannot run the operation at all: outside a signed-in desk
 * (`projects_not_served`), or with no sync engine open (`engine_unavailable`).
 */
export class LibraryUnavailableError extends Error {
  override readonly name = "LibraryUnavailableError";
  readonly code: LibraryUnavailableCode;

  constructor(code: LibraryUnavailableCode) {
    super(code);
    this.code = code;
  }
}
