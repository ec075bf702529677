// The desk store's own failures. Host failures pass through unchanged as the
// host's bare code strings ("store_io", …).

/** The file is not a JSON object. */
export class StoreUnreadableError extends Error {
  constructor() {
    super("the local library file could not be read");
    this.name = "StoreUnreadableError";
  }
}

/** The file names another owner, or holds content without naming one. */
export class StoreOwnerMismatchError extends Error {
  constructor() {
    super("the local library belongs to another account");
    this.name = "StoreOwnerMismatchError";
  }
}

/** A document quarantined at open was read. */
export class StorageCorruptError extends Error {
  constructor(readonly localId: string) {
    super(`stored document ${localId} could not be read`);
    this.name = "StorageCorruptError";
  }
}

/** A write through a handle that a newer open of the same file replaced. */
export class StorageRetiredError extends Error {
  constructor() {
    super("this local library was reopened; the old handle no longer writes");
    this.name = "StorageRetiredError";
  }
}
