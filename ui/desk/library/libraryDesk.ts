import type { SyncEngine } from "../../sync";

// What the library asks of the desk's sync engine: the pieces this device
// holds (Trash included), the marks that follow a piece into Trash and out,
// forgetting a copy whose words the service has, filings answered by the
// service, and pulls. The desk session hands the engine over for this.

export type LibraryDesk = Pick<
  SyncEngine,
  | "getDocument"
  | "listDocuments"
  | "markDeleted"
  | "markRestored"
  | "forgetDocument"
  | "adoptFiling"
  | "pull"
  | "pullAll"
  | "flush"
>;
