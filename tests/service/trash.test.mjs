// Trash and delete forever: pieces and books go to Trash and come back, a piece of a book in
// Trash waits for its book, delete forever checks the revision the writer saw, and a piece
// deleted forever answers as gone on every route afterwards.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  assertBookRecord,
  assertDraftRecord,
  assertRefused,
  assertTimestamp,
  createBook,
  createBookPiece,
  createDraft,
  documentOf,
  listBooks,
  listDrafts,
  listTrash,
  loadBook,
  loadDraft,
  newOpId,
  saveDraft,
  startSignedInService,
} from './service-harness.mjs';

const drafts = '/api/v1/desk/drafts/';
const projects = '/api/v1/desk/projects/';

describe('Trash', () => {
  let service;
  let token;
  before(async () => {
    ({ service, token } = await startSignedInService());
  });
  after(() => service?.stop());

  const call = (method, path, json) => service.call(method, path, { token, json });
  const trashDraft = async (id) => {
    const response = await call('DELETE', `${drafts}${id}/`);
    assert.equal(response.status, 200, response.text);
    return response.json;
  };
  const purgeDraft = (id, expectedRev) => call('DELETE', `${drafts}${id}/purge/?expectedRev=${expectedRev}`);
  const pieceIds = async (bookId) => (await loadBook(service, token, bookId)).pieces.map((p) => p.id);
  const sorted = (ids) => [...ids].sort((a, b) => a - b);

  /** Saves `text` on the draft's current revision and answers the new revision. */
  async function saveText(id, text) {
    const { rev } = await loadDraft(service, token, id);
    const response = await saveDraft(service, token, id, { baseRev: rev, text });
    assert.equal(response.json?.outcome, 'saved', response.text);
    return response.json.rev;
  }

  /** A prose book with a first chapter and two more, and the chapter ids in order. */
  async function bookWithChapters(title) {
    const { project, firstPiece } = await createBook(service, token, { kind: 'story', title, withFirstChapter: true });
    const ids = [firstPiece.document.id];
    for (const name of ['Second', 'Third']) {
      ids.push((await createBookPiece(service, token, project.id, { title: name })).id);
    }
    return { book: project, ids };
  }

  test('a loose draft goes to Trash and comes back with its words', async () => {
    const { document } = await createDraft(service, token, { title: 'Ash', text: 'what the fire left' });
    const rev = await saveText(document.id, 'what the fire left\nand the smoke');

    const deleted = await trashDraft(document.id);
    assert.equal(deleted.deleted, true);
    assertTimestamp(deleted.deletedAt, 'deletedAt');
    assert.equal(deleted.rev, rev);

    const trashed = await loadDraft(service, token, document.id);
    assertDraftRecord(trashed);
    assert.equal(trashed.deletedAt, deleted.deletedAt);
    const row = (await listTrash(service, token)).drafts.find((d) => d.id === document.id);
    assert.ok(row, 'the draft is not in Trash');
    assert.deepEqual(
      [row.deletedAt, row.rev, row.title, row.kind, row.projectId],
      [deleted.deletedAt, rev, 'Ash', 'poem', null],
    );
    const listed = (await listDrafts(service, token)).documents.find((d) => d.id === document.id);
    assert.equal(listed?.deletedAt, deleted.deletedAt, 'the draft list does not show it in Trash');

    const restored = await call('POST', `${drafts}${document.id}/restore/`, {});
    assert.equal(restored.status, 200, restored.text);
    assertDraftRecord(restored.json.document);
    assert.equal(restored.json.document.deletedAt ?? null, null);
    assert.deepEqual(
      [restored.json.document.body, restored.json.document.rev, restored.json.document.projectId],
      ['what the fire left\nand the smoke', rev, null],
    );
    assert.ok(!(await listTrash(service, token)).drafts.some((d) => d.id === document.id), 'still in Trash');
    assert.equal((await loadDraft(service, token, document.id)).deletedAt ?? null, null);
  });

  test('a piece of a book leaves the book while in Trash and returns to it', async () => {
    const { book, ids } = await bookWithChapters('Hollow Hills');
    const deleted = await trashDraft(ids[1]);
    assertTimestamp(deleted.deletedAt, 'deletedAt');
    const during = await loadBook(service, token, book.id);
    assert.deepEqual(
      during.pieces.map((p) => p.id),
      [ids[0], ids[2]],
    );
    assert.equal(during.project.pieceCount, 2);
    assert.equal((await listTrash(service, token)).drafts.find((d) => d.id === ids[1])?.projectId, book.id);

    const restored = await call('POST', `${drafts}${ids[1]}/restore/`, {});
    assert.equal(restored.status, 200, restored.text);
    assert.equal(restored.json.document.projectId, book.id);
    const afterwards = await loadBook(service, token, book.id);
    assert.deepEqual(sorted(afterwards.pieces.map((p) => p.id)), sorted(ids));
    assert.equal(afterwards.project.pieceCount, 3);
  });

  test('a book goes to Trash with its pieces and comes back with them in order', async () => {
    const { book, ids } = await bookWithChapters('Lantern');
    const order = [ids[2], ids[0], ids[1]];
    const reordered = await call('PUT', `${projects}${book.id}/order/`, { orderedDraftIds: order });
    assert.equal(reordered.status, 200, reordered.text);

    const deleted = await call('DELETE', `${projects}${book.id}/`);
    assert.equal(deleted.status, 200, deleted.text);
    assert.deepEqual([deleted.json.deleted, deleted.json.detachedPieces], [true, 0]);
    assertTimestamp(deleted.json.deletedAt, 'deletedAt');
    assert.deepEqual(sorted(deleted.json.trashedDraftIds), sorted(ids));

    const lists = await listBooks(service, token);
    assert.ok(![...lists.active, ...lists.archived].some((b) => b.id === book.id), 'a book in Trash is listed');
    const trash = await listTrash(service, token);
    const trashedBook = trash.projects.find((b) => b.id === book.id);
    assertBookRecord(trashedBook);
    assert.deepEqual(
      [trashedBook.title, trashedBook.deletedAt, trashedBook.pieceCount],
      ['Lantern', deleted.json.deletedAt, 3],
    );
    for (const id of ids) {
      const row = trash.drafts.find((d) => d.id === id);
      assert.ok(row, `piece ${id} is not in Trash`);
      assert.deepEqual([row.deletedAt, row.projectId], [deleted.json.deletedAt, book.id]);
    }
    // The desk learns the Trash state of pieces from the draft list.
    const inTrash = (await listDrafts(service, token)).documents.filter((d) => ids.includes(d.id));
    assert.deepEqual(
      inTrash.map((d) => d.deletedAt),
      ids.map(() => deleted.json.deletedAt),
    );

    const restored = await call('POST', `${projects}${book.id}/restore/`);
    assert.equal(restored.status, 200, restored.text);
    assertBookRecord(restored.json.project);
    assert.deepEqual(
      [restored.json.project.deletedAt ?? null, restored.json.project.title, restored.json.project.pieceCount],
      [null, 'Lantern', 3],
    );
    assert.deepEqual(sorted(restored.json.restoredDraftIds), sorted(ids));
    assert.deepEqual(await pieceIds(book.id), order);
    const emptied = await listTrash(service, token);
    assert.ok(!emptied.projects.some((b) => b.id === book.id), 'the book is still in Trash');
    assert.ok(!emptied.drafts.some((d) => ids.includes(d.id)), 'a piece is still in Trash');
    const back = (await listDrafts(service, token)).documents.filter((d) => ids.includes(d.id));
    assert.deepEqual(
      back.map((d) => [d.deletedAt ?? null, d.projectId]),
      ids.map(() => [null, book.id]),
    );
    assert.ok((await listBooks(service, token)).active.some((b) => b.id === book.id));
  });

  test('a piece trashed before its book stays in Trash when the book comes back', async () => {
    const { book, ids } = await bookWithChapters('Ferry');
    const alone = await trashDraft(ids[0]);
    const deleted = await call('DELETE', `${projects}${book.id}/`);
    assert.equal(deleted.status, 200, deleted.text);
    assert.deepEqual(sorted(deleted.json.trashedDraftIds), sorted(ids.slice(1)));

    const restored = await call('POST', `${projects}${book.id}/restore/`);
    assert.equal(restored.status, 200, restored.text);
    assert.deepEqual(sorted(restored.json.restoredDraftIds), sorted(ids.slice(1)));
    assert.deepEqual(await pieceIds(book.id), ids.slice(1));
    const row = (await listTrash(service, token)).drafts.find((d) => d.id === ids[0]);
    assert.equal(row?.deletedAt, alone.deletedAt, 'the piece trashed on its own left Trash');
  });

  test('a piece whose book is in Trash cannot be restored alone', async () => {
    const { book, ids } = await bookWithChapters('Orchard');
    assert.equal((await call('DELETE', `${projects}${book.id}/`)).status, 200);

    const response = await call('POST', `${drafts}${ids[1]}/restore/`, {});
    assertRefused(response, 409, 'in_trashed_book', { projectId: book.id });
    const trash = await listTrash(service, token);
    assert.ok(trash.drafts.some((d) => d.id === ids[1]), 'the refused piece left Trash');
    assert.ok(trash.projects.some((b) => b.id === book.id));
    assertTimestamp((await loadDraft(service, token, ids[1])).deletedAt, 'deletedAt after the refusal');
  });

  test('a piece in Trash cannot be filed in a book until it is restored', async () => {
    const { book } = await bookWithChapters('Shelf');
    const { document: loose } = await createDraft(service, token, { text: 'kept aside' });
    await trashDraft(loose.id);

    const response = await call('PUT', `${drafts}${loose.id}/project/`, { projectId: book.id });
    assertRefused(response, 404, 'not_found');
    const after = await loadDraft(service, token, loose.id);
    assert.equal(after.projectId, null);
    assertTimestamp(after.deletedAt, 'deletedAt after the refusal');
  });

  test('an empty book goes to Trash with no pieces', async () => {
    const { project } = await createBook(service, token, { title: 'Blank' });
    const deleted = await call('DELETE', `${projects}${project.id}/`);
    assert.equal(deleted.status, 200, deleted.text);
    assert.deepEqual(deleted.json.trashedDraftIds, []);
    assert.ok((await listTrash(service, token)).projects.some((b) => b.id === project.id));
  });

  const notInTrash = [
    { name: 'restore', method: 'POST', suffix: 'restore/' },
    { name: 'delete forever', method: 'DELETE', suffix: 'purge/' },
  ];
  for (const { name, method, suffix } of notInTrash) {
    test(`${name} of a book that is not in Trash answers 404 not_found and leaves it`, async () => {
      const { book, ids } = await bookWithChapters('Standing');
      assertRefused(await call(method, `${projects}${book.id}/${suffix}`), 404, 'not_found');
      const detail = await loadBook(service, token, book.id);
      assert.deepEqual([detail.project.deletedAt ?? null, detail.pieces.map((p) => p.id)], [null, ids]);
    });
  }

  test('delete forever of a draft that is not in Trash answers 404 not_found and keeps it', async () => {
    const { document } = await createDraft(service, token, { text: 'still here' });
    assertRefused(await purgeDraft(document.id, document.rev), 404, 'not_found');
    assert.equal((await loadDraft(service, token, document.id)).body, 'still here');
  });

  test('delete forever with a revision the piece has moved past answers 409 rev_stale', async () => {
    const { document } = await createDraft(service, token, { text: 'first words' });
    const seen = await saveText(document.id, 'second words');
    const trashed = await trashDraft(document.id);
    // A later save from another device moves the piece on while it sits in Trash.
    const current = await saveText(document.id, 'third words');
    assert.ok(current > trashed.rev);

    for (const expectedRev of [document.rev, seen, current + 1]) {
      const response = await purgeDraft(document.id, expectedRev);
      assertRefused(response, 409, 'rev_stale', { rev: current });
      assert.equal((await loadDraft(service, token, document.id)).body, 'third words');
    }
    const purged = await purgeDraft(document.id, current);
    assert.equal(purged.status, 200, purged.text);
    assert.equal(purged.json.purged, true);
  });

  const garbledRevisions = [
    { name: 'no expectedRev', query: '' },
    { name: 'an empty expectedRev', query: '?expectedRev=' },
    { name: 'a word', query: '?expectedRev=abc' },
    { name: 'a negative revision', query: '?expectedRev=-1' },
    { name: 'a fraction', query: '?expectedRev=1.5' },
    { name: 'a revision with a sign', query: '?expectedRev=+1' },
    { name: 'a revision past the range', query: '?expectedRev=2147483648' },
    { name: 'a revision followed by text', query: '?expectedRev=1x' },
  ];
  for (const { name, query } of garbledRevisions) {
    test(`delete forever with ${name} answers 400 invalid_request and keeps the piece`, async () => {
      const { document } = await createDraft(service, token, { text: 'kept in Trash' });
      await trashDraft(document.id);
      const response = await call('DELETE', `${drafts}${document.id}/purge/${query}`);
      assertRefused(response, 400, 'invalid_request', { field: 'expectedRev' });
      assert.ok((await listTrash(service, token)).drafts.some((d) => d.id === document.id));
    });
  }

  /** Asserts every answer the desk relies on for a piece deleted forever. */
  async function assertGoneForever(id, clientId) {
    const list = await listDrafts(service, token);
    assert.ok(!list.documents.some((d) => d.id === id), `deleted piece ${id} is still listed`);
    const entry = list.purged?.find((p) => p.id === id);
    assert.ok(entry, `piece ${id} is not among the purged`);
    assertTimestamp(entry.purgedAt, 'purgedAt');
    assert.ok(!(await listTrash(service, token)).drafts.some((d) => d.id === id), `piece ${id} is still in Trash`);

    assertRefused(await call('GET', `${drafts}${id}/`), 404, 'not_found');
    const save = await saveDraft(service, token, id, { baseRev: 1, text: 'written after the end' });
    assertRefused(save, 404, 'not_found');
    if (clientId !== undefined) {
      const again = await call('POST', drafts, { clientId, kind: 'poem', contentJson: documentOf('again') });
      assertRefused(again, 410, 'gone_forever');
    }
    // Every other route on the piece answers as for a piece that does not exist.
    const { project } = await createBook(service, token);
    for (const [method, suffix, json] of [
      ['POST', 'restore/', {}],
      ['DELETE', 'purge/?expectedRev=1', undefined],
      ['DELETE', '', undefined],
      ['PUT', 'project/', { projectId: project.id }],
      ['POST', 'archive/', { archived: true }],
      ['GET', 'versions/', undefined],
    ]) {
      assertRefused(await call(method, `${drafts}${id}/${suffix}`, json), 404, 'not_found');
    }
    assert.deepEqual(await pieceIds(project.id), []);
  }

  test('a draft deleted forever is gone on every route and its id is never given again', async () => {
    const clientId = newOpId('client-purge');
    const { document } = await createDraft(service, token, { clientId, title: 'Ember', text: 'last light' });
    const trashed = await trashDraft(document.id);
    const row = (await listTrash(service, token)).drafts.find((d) => d.id === document.id);
    assert.equal(row.rev, trashed.rev);

    const purged = await purgeDraft(document.id, row.rev);
    assert.equal(purged.status, 200, purged.text);
    assert.equal(purged.json.purged, true);
    // The purged draft held the highest id, the one a careless store would give next.
    const fresh = await createDraft(service, token, { text: 'a new start' });
    assert.notEqual(fresh.document.id, document.id);
    await assertGoneForever(document.id, clientId);
  });

  test('a book deleted forever takes its pieces with it', async () => {
    const { project } = await createBook(service, token, { title: 'Smoke' });
    const clientIds = [newOpId('client-book'), newOpId('client-book')];
    const ids = [];
    for (const clientId of clientIds) {
      const { document } = await createDraft(service, token, { clientId, text: `piece ${clientId}` });
      const moved = await call('PUT', `${drafts}${document.id}/project/`, { projectId: project.id });
      assert.equal(moved.status, 200, moved.text);
      ids.push(document.id);
    }
    const deleted = await call('DELETE', `${projects}${project.id}/`);
    assert.equal(deleted.status, 200, deleted.text);

    const purged = await call('DELETE', `${projects}${project.id}/purge/`);
    assert.equal(purged.status, 200, purged.text);
    assert.deepEqual(
      [purged.json.purged, purged.json.purgedPieces, sorted(purged.json.purgedDraftIds)],
      [true, 2, sorted(ids)],
    );
    assert.ok(!(await listTrash(service, token)).projects.some((b) => b.id === project.id), 'the book is in Trash');
    for (const [method, suffix] of [
      ['GET', ''],
      ['POST', 'restore/'],
      ['DELETE', 'purge/'],
    ]) {
      assertRefused(await call(method, `${projects}${project.id}/${suffix}`), 404, 'not_found');
    }
    // The purged book and its last piece held the highest ids, the ones a careless store would give next.
    const fresh = await createBook(service, token, { kind: 'story', withFirstChapter: true });
    assert.notEqual(fresh.project.id, project.id);
    assert.ok(!ids.includes(fresh.firstPiece.document.id), 'a purged piece id was given again');
    for (const [index, id] of ids.entries()) await assertGoneForever(id, clientIds[index]);
  });

  test('a piece of a book in Trash can be deleted forever and stays gone when the book returns', async () => {
    const { book, ids } = await bookWithChapters('Cinders');
    assert.equal((await call('DELETE', `${projects}${book.id}/`)).status, 200);
    const row = (await listTrash(service, token)).drafts.find((d) => d.id === ids[1]);
    const purged = await purgeDraft(ids[1], row.rev);
    assert.equal(purged.status, 200, purged.text);

    const trashedBook = (await listTrash(service, token)).projects.find((b) => b.id === book.id);
    assert.equal(trashedBook.pieceCount, 2);
    const restored = await call('POST', `${projects}${book.id}/restore/`);
    assert.equal(restored.status, 200, restored.text);
    assert.deepEqual(sorted(restored.json.restoredDraftIds), sorted([ids[0], ids[2]]));
    assert.deepEqual(await pieceIds(book.id), [ids[0], ids[2]]);
    await assertGoneForever(ids[1]);
  });

  test('a draft deleted forever stays gone after the service restarts', async () => {
    const clientId = newOpId('client-restart');
    const { document } = await createDraft(service, token, { clientId, text: 'before the restart' });
    const { rev } = await trashDraft(document.id);
    assert.equal((await purgeDraft(document.id, rev)).status, 200);
    await service.restart();
    assert.notEqual((await createDraft(service, token)).document.id, document.id);
    await assertGoneForever(document.id, clientId);
  });
});
