import type { BookRecord } from "../../../ui/service";
import { accountRecord } from "../../../ui/service/recordFixtures";
import type { RecordedRequest, ScriptedAnswer } from "../../../ui/service/fakeRequestFunction";
import { documentOfText, type StoredDocument } from "../../../ui/sync";
import { storedDocument } from "../../../ui/sync/deskStoreFixtures";
import { bookPieceOf, bookRecord } from "../../../ui/desk/library/libraryTesting";

// A writer's desk of 2,000 pieces and 50 books: the first 1,000 pieces filed
// twenty to a book, the rest loose, one loose piece in twenty set aside, one
// piece in forty with an edit waiting to be sent. Poems of a few stanzas and
// stories of a few paragraphs, titled from the same words, so that a query
// matches many titles and bodies.

export const PIECES = 2000;
export const BOOKS = 50;
const FILED_PER_BOOK = 20;

const words = (
  "the tide came in over the flats while she waited by the harbour wall counting boats " +
  "that never turned toward the town and the light went from grey to copper to nothing " +
  "heron kestrel lantern ferry winter orchard salt thread window morning"
).split(" ");

const pick = (seed: number, index: number) => words[(seed * 7 + index * 13 + ((seed * index) % 11)) % words.length]!;

function titleOf(n: number): string {
  const count = 2 + (n % 3);
  const title = Array.from({ length: count }, (_, i) => pick(n, i + 1)).join(" ");
  return title[0]!.toUpperCase() + title.slice(1);
}

function bodyOf(n: number, story: boolean): string {
  const lines: string[] = [];
  const count = story ? 6 : 8 + (n % 12);
  for (let l = 0; l < count; l++) {
    const length = story ? 40 + ((n + l) % 30) : 4 + ((n + l) % 6);
    const line = Array.from({ length }, (_, w) => pick(n + l * 31, w)).join(" ");
    lines.push(line);
    if (!story && l % 4 === 3) lines.push("");
  }
  return lines.join("\n");
}

const at = (n: number) => new Date(Date.UTC(2025, 2, 1, 10) - n * 3_600_000).toISOString();

export const books: BookRecord[] = Array.from({ length: BOOKS }, (_, b) =>
  bookRecord(b + 1, {
    title: `${titleOf(b * 17 + 3)} (${b + 1})`,
    kind: b % 3 === 0 ? "story" : "poem_collection",
    pieceCount: FILED_PER_BOOK,
  }),
);

export function deskPieces(): StoredDocument[] {
  return Array.from({ length: PIECES }, (_, n) => {
    const bookIndex = Math.floor(n / FILED_PER_BOOK);
    const filed = bookIndex < BOOKS;
    const story = filed ? books[bookIndex]!.kind === "story" : n % 4 === 0;
    const body = bodyOf(n, story);
    const pending = n % 40 === 7;
    return storedDocument(`piece-${n}`, {
      id: n + 1,
      kind: story ? "story" : "poem",
      title: titleOf(n),
      contentJson: documentOfText(body),
      body,
      serverRev: 3,
      dirty: pending,
      syncState: pending ? "pending" : "synced",
      projectId: filed ? bookIndex + 1 : null,
      archivedAt: !filed && n % 20 === 5 ? at(n) : null,
      editedAt: at(n),
      updatedAt: at(n),
    });
  });
}

/** The service's library routes, answered at once. */
export function answerLibrary(request: RecordedRequest, pieces: readonly StoredDocument[]): ScriptedAnswer {
  const { pathname } = new URL(request.url);
  if (pathname === "/api/v1/desk/account/") {
    return { body: { ...accountRecord, apiCapabilities: ["desk_sync_v1", "account", "projects", "trash", "delete"] } };
  }
  if (pathname === "/api/v1/desk/projects/") return { body: { active: books, archived: [] } };
  if (pathname === "/api/v1/desk/trash/") return { body: { drafts: [], projects: [] } };
  const book = /^\/api\/v1\/desk\/projects\/(\d+)\/$/.exec(pathname);
  if (book !== null) {
    const id = Number(book[1]);
    const filed = pieces.filter((doc) => doc.projectId === id);
    return {
      body: {
        project: books[id - 1],
        pieces: filed.map((doc, position) => bookPieceOf(doc.id!, id, position, { title: doc.title, kind: doc.kind })),
      },
    };
  }
  return { status: 404, body: { error: { code: "not_found", message: "not here" } } };
}
