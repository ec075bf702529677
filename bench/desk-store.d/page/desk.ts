import type { PendingOp, StoredDocument } from "../../../ui/sync";

// A writer's desk of many pieces of about 10 KB of document JSON each (so
// 2,000 pieces make a file of about 20 MB), a pending save for one piece in
// twenty, and the sequence number in meta: the plain object a desk store file
// describes.

export interface DeskObject {
  owner: { origin: string; userId: string };
  documents: Record<string, StoredDocument>;
  pendingOps: Record<string, PendingOp>;
  meta: Record<string, string>;
}

export const owner = { origin: "http://localhost:3022", userId: "bench-writer" };

const words = (
  "the tide came in over the flats while she waited by the harbour wall counting boats " +
  "that never turned toward the town and the light went from grey to copper to nothing"
).split(" ");

function line(piece: number, index: number, length: number): string {
  const picked: string[] = [];
  for (let w = 0; picked.join(" ").length < length; w++) picked.push(words[(piece * 7 + index * 3 + w * 5) % words.length]!);
  return picked.join(" ");
}

function paragraph(piece: number, index: number, extra: string) {
  const text = line(piece, index, 150) + extra;
  if (index % 5 !== 2) return { type: "paragraph", content: [{ type: "text", text }] };
  return {
    type: "paragraph",
    content: [
      { type: "text", text: text.slice(0, 40) },
      { type: "text", text: text.slice(40, 60), marks: [{ type: "italic" }] },
      { type: "hardBreak" },
      { type: "text", text: text.slice(60) },
    ],
  };
}

// About 10 KB of document JSON per piece.
const PARAGRAPHS = 38;

export const localIdOf = (piece: number) => `0f8e6c1a-3b2d-4e5f-8a9b-${piece.toString(16).padStart(12, "0")}`;
const at = (second: number) => new Date(Date.UTC(2025, 2, 1, 10, 0, second % 60)).toISOString();

/** Piece `piece` after `edits` edits: each edit adds a word to one paragraph. */
export function pieceDocument(piece: number, edits = 0): StoredDocument {
  const blocks = [];
  for (let index = 0; index < PARAGRAPHS; index++) blocks.push(paragraph(piece, index, index === edits % PARAGRAPHS && edits > 0 ? ` again ${edits}` : ""));
  const contentJson = { type: "doc" as const, content: blocks };
  return {
    id: piece + 1,
    localId: localIdOf(piece),
    kind: piece % 3 === 0 ? "story" : "poem",
    title: `Harbour piece ${piece}`,
    contentJson,
    body: line(piece, 0, 400),
    serverRev: 3,
    dirty: edits > 0,
    syncState: edits > 0 ? "pending" : "synced",
    conflict: null,
    projectId: piece % 4 === 0 ? 7 : null,
    formSlug: null,
    archivedAt: null,
    filingUpdatedAt: at(piece),
    editedAt: at(piece + edits),
    updatedAt: at(piece + edits),
    lastError: null,
  };
}

function pendingSave(piece: number, seq: number): PendingOp {
  const document = pieceDocument(piece);
  return {
    opId: `op-bench-${piece}`,
    localId: document.localId,
    type: "save",
    baseRev: 3,
    createdAt: at(piece),
    attempts: 0,
    seq,
    payload: { type: "save", contentJson: document.contentJson, title: document.title },
  };
}

export function deskObject(pieces: number): DeskObject {
  const desk: DeskObject = { owner, documents: {}, pendingOps: {}, meta: {} };
  let seq = 0;
  for (let piece = 0; piece < pieces; piece++) {
    desk.documents[localIdOf(piece)] = pieceDocument(piece);
    if (piece % 20 === 0) {
      const op = pendingSave(piece, ++seq);
      desk.pendingOps[op.opId] = op;
    }
  }
  desk.meta.seq = String(seq);
  return desk;
}
