// Small valid records as the service sends them, for tests to start from.
// Tests only.

export const at = "2025-03-01T10:00:00Z";

export const draftSummary = {
  id: 7,
  kind: "poem",
  title: "Ode",
  rev: 3,
  projectId: null,
  archivedAt: null,
  deletedAt: null,
  createdAt: at,
  updatedAt: at,
};

export const draftRecord = {
  ...draftSummary,
  ownerId: "1",
  contentJson: { type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text: "Hi" }] }] },
  body: "Hi",
  formSlug: null,
};

export const versionRecord = {
  id: 4,
  versionNumber: 1,
  origin: "manual",
  label: null,
  title: "Ode",
  bodyHash: "abc",
  createdAt: at,
};

export const bookRecord = {
  id: 2,
  kind: "story",
  title: "Tales",
  description: "",
  archivedAt: null,
  deletedAt: null,
  createdAt: at,
  updatedAt: at,
  pieceCount: 1,
};

export const bookPiece = { ...draftSummary, projectId: 2, position: 0, versionCount: 0 };

export const preferencesRecord = { paper: "sepia", updatedAt: null, askBeforeRun: true };

export const accountRecord = {
  plan: "free",
  credits: { remaining: 10, resetsAt: null },
  caps: { looseDrafts: 20, projects: null, manualVersions: 5 },
  apiCapabilities: ["desk_sync_v1", "account"],
  serverTime: at,
};

export const notification = {
  id: 9,
  createdAt: at,
  readAt: null,
  actor: { name: null, handle: "reader" },
  targetType: null,
  piece: null,
  kind: "like_new",
  payload: { publicationId: 3, count: 2 },
};

export const publicationRecord = {
  state: "private",
  standing: "new",
  publicationId: null,
  slug: null,
  slugLocked: false,
  url: null,
  versionNumber: null,
  rev: 3,
  draftMovedOn: false,
  reviewReason: null,
  reportedAt: null,
  firstPublishedAt: null,
  publishedAt: null,
  withdrawnAt: null,
  themes: [],
  description: null,
  epigraph: null,
  mature: false,
};

/** A refusal body of the service. */
export function envelope(code: string, extra: Record<string, unknown> = {}) {
  return { error: { code, message: "Refused.", ...extra } };
}
