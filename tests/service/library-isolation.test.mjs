// Books and Trash belong to one account: another account's book and draft ids answer 404
// not_found on every book and Trash route, never their titles, and change nothing; and every
// library route needs the bearer token.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  assertRefused,
  createBook,
  createBookPiece,
  createDraft,
  listBooks,
  listDrafts,
  listTrash,
  loadBook,
  startService,
} from './service-harness.mjs';

const drafts = '/api/v1/desk/drafts/';
const projects = '/api/v1/desk/projects/';
// Words of the owner's library that must never reach anyone else.
const ownerWords = ['Owner Saga', 'Secret chapter', 'blue tin', 'Burnt Letters', 'Ashes'];

describe('one account cannot reach another account books or Trash', () => {
  let service;
  const tokens = {};
  // Ids of both libraries, filled in before the tests.
  const o = {};
  before(async () => {
    service = await startService({
      users: { owner: { email: 'owner@example.test' }, intruder: { email: 'intruder@example.test' } },
    });
    for (const [key, user] of Object.entries(service.users)) {
      tokens[key] = (await service.signIn(user.email, user.password)).token;
    }
    const { owner, intruder } = tokens;

    const saga = await createBook(service, owner, { kind: 'story', title: 'Owner Saga', withFirstChapter: true });
    o.book = saga.project.id;
    o.chapter = saga.firstPiece.document.id;
    o.piece = (await createBookPiece(service, owner, o.book, { title: 'Secret chapter' })).id;
    o.loose = (await createDraft(service, owner, { title: 'Tin', text: 'kept in the blue tin' })).document.id;
    o.trashed = (await createDraft(service, owner, { title: 'Ashes', text: 'ashes' })).document.id;
    const trashed = await service.call('DELETE', `${drafts}${o.trashed}/`, { token: owner });
    assert.equal(trashed.status, 200, trashed.text);
    o.trashedRev = trashed.json.rev;
    const letters = await createBook(service, owner, { title: 'Burnt Letters' });
    o.trashedBook = letters.project.id;
    o.trashedBookPiece = (await createBookPiece(service, owner, o.trashedBook, { title: 'Secret chapter' })).id;
    assert.equal((await service.call('DELETE', `${projects}${o.trashedBook}/`, { token: owner })).status, 200);

    o.ownBook = (await createBook(service, intruder, { title: 'Mine' })).project.id;
    o.ownPiece = (await createBookPiece(service, intruder, o.ownBook, { title: 'my poem' })).id;
    o.ownDraft = (await createDraft(service, intruder, { text: 'my loose draft' })).document.id;
    o.ownTrashed = (await createDraft(service, intruder, { text: 'my trashed draft' })).document.id;
    assert.equal((await service.call('DELETE', `${drafts}${o.ownTrashed}/`, { token: intruder })).status, 200);
  });
  after(() => service?.stop());

  /** Everything an account can read of its library. */
  async function libraryOf(key, bookId) {
    const token = tokens[key];
    const { documents, purged } = await listDrafts(service, token);
    return {
      books: await listBooks(service, token),
      book: await loadBook(service, token, bookId),
      trash: await listTrash(service, token),
      documents,
      purged,
    };
  }

  // Each row: what the intruder sends, and the refusal when it is not 404 not_found.
  const intrusions = [
    { name: 'get a book', method: 'GET', path: () => `${projects}${o.book}/` },
    { name: 'update a book', method: 'PATCH', path: () => `${projects}${o.book}/`, json: () => ({ title: 'Stolen' }) },
    {
      name: 'set a book aside',
      method: 'POST',
      path: () => `${projects}${o.book}/archive/`,
      json: () => ({ archived: true }),
    },
    { name: 'trash a book', method: 'DELETE', path: () => `${projects}${o.book}/` },
    { name: 'restore a book from Trash', method: 'POST', path: () => `${projects}${o.trashedBook}/restore/` },
    { name: 'delete a book forever', method: 'DELETE', path: () => `${projects}${o.trashedBook}/purge/` },
    {
      name: 'add a piece to a book',
      method: 'POST',
      path: () => `${projects}${o.book}/pieces/`,
      json: () => ({ title: 'planted' }),
    },
    {
      name: 'reorder a book',
      method: 'PUT',
      path: () => `${projects}${o.book}/order/`,
      json: () => ({ orderedDraftIds: [o.piece, o.chapter] }),
    },
    {
      name: 'reorder the intruder own book with a piece of the other account',
      method: 'PUT',
      path: () => `${projects}${o.ownBook}/order/`,
      json: () => ({ orderedDraftIds: [o.ownPiece, o.piece] }),
      status: 409,
      code: 'order_stale',
    },
    {
      name: 'move a piece out to the intruder own book',
      method: 'PUT',
      path: () => `${drafts}${o.piece}/project/`,
      json: () => ({ projectId: o.ownBook }),
    },
    {
      name: 'move a piece out of its book to loose',
      method: 'PUT',
      path: () => `${drafts}${o.piece}/project/`,
      json: () => ({ projectId: null }),
    },
    {
      name: 'move the intruder own draft into a book',
      method: 'PUT',
      path: () => `${drafts}${o.ownDraft}/project/`,
      json: () => ({ projectId: o.book }),
    },
    { name: 'trash a loose draft', method: 'DELETE', path: () => `${drafts}${o.loose}/` },
    { name: 'trash a piece of a book', method: 'DELETE', path: () => `${drafts}${o.piece}/` },
    { name: 'restore a draft', method: 'POST', path: () => `${drafts}${o.trashed}/restore/`, json: () => ({}) },
    {
      name: 'restore a piece whose book is in Trash',
      method: 'POST',
      path: () => `${drafts}${o.trashedBookPiece}/restore/`,
      json: () => ({}),
    },
    {
      name: 'delete a draft forever',
      method: 'DELETE',
      path: () => `${drafts}${o.trashed}/purge/?expectedRev=${o.trashedRev}`,
    },
    {
      // A rev_stale answer would tell the intruder the draft exists and its revision.
      name: 'delete a draft forever with another revision',
      method: 'DELETE',
      path: () => `${drafts}${o.trashed}/purge/?expectedRev=${o.trashedRev + 5}`,
    },
  ];

  for (const { name, method, path, json, status = 404, code = 'not_found' } of intrusions) {
    test(`${name} of another account answers ${status} ${code} and changes nothing`, async () => {
      const owner = await libraryOf('owner', o.book);
      const intruder = await libraryOf('intruder', o.ownBook);

      const response = await service.call(method, path(), { token: tokens.intruder, json: json?.() });
      assertRefused(response, status, code);
      // A refusal names no book of the other account either.
      assert.equal(response.json.error.projectId, undefined, 'the refusal names a book');
      for (const words of ownerWords) assert.ok(!response.text.includes(words), `the refusal carries "${words}"`);

      assert.deepEqual(await libraryOf('owner', o.book), owner);
      assert.deepEqual(await libraryOf('intruder', o.ownBook), intruder);
    });
  }

  test('the book list and Trash show only the account own books and drafts', async () => {
    const books = await listBooks(service, tokens.intruder);
    assert.deepEqual(
      [...books.active, ...books.archived].map((b) => b.id),
      [o.ownBook],
    );
    const trash = await listTrash(service, tokens.intruder);
    assert.deepEqual(
      trash.drafts.map((d) => d.id),
      [o.ownTrashed],
    );
    assert.deepEqual(trash.projects, []);
    for (const words of ownerWords) {
      assert.ok(!JSON.stringify([books, trash]).includes(words), `the intruder sees "${words}"`);
    }
  });

  test('a clientId deleted forever in one account still makes a new draft in another', async () => {
    const clientId = 'client-purged-shared';
    const { document } = await createDraft(service, tokens.owner, { clientId, text: 'gone for the owner' });
    const { rev } = (await service.call('DELETE', `${drafts}${document.id}/`, { token: tokens.owner })).json;
    const purged = await service.call('DELETE', `${drafts}${document.id}/purge/?expectedRev=${rev}`, {
      token: tokens.owner,
    });
    assert.equal(purged.status, 200, purged.text);

    const response = await service.call('POST', drafts, {
      token: tokens.intruder,
      json: { clientId, kind: 'poem' },
    });
    assert.equal(response.status, 201, response.text);
    assert.equal(response.json.created, true);
    assert.notEqual(response.json.document.id, document.id);
    const { purged: intruderPurged = [] } = await listDrafts(service, tokens.intruder);
    assert.ok(!intruderPurged.some((p) => p.id === document.id), 'the intruder learns of the owner purge');
  });

  // Every library route, sent with the owner's own ids but without a valid token.
  const routes = [
    { name: 'list books', method: 'GET', path: () => projects },
    {
      name: 'create a book',
      method: 'POST',
      path: () => projects,
      json: () => ({ kind: 'story', withFirstChapter: true }),
    },
    { name: 'get a book', method: 'GET', path: () => `${projects}${o.book}/` },
    { name: 'update a book', method: 'PATCH', path: () => `${projects}${o.book}/`, json: () => ({ title: 'Lost' }) },
    {
      name: 'set a book aside',
      method: 'POST',
      path: () => `${projects}${o.book}/archive/`,
      json: () => ({ archived: true }),
    },
    { name: 'trash a book', method: 'DELETE', path: () => `${projects}${o.book}/` },
    { name: 'restore a book', method: 'POST', path: () => `${projects}${o.trashedBook}/restore/` },
    { name: 'delete a book forever', method: 'DELETE', path: () => `${projects}${o.trashedBook}/purge/` },
    { name: 'add a piece', method: 'POST', path: () => `${projects}${o.book}/pieces/`, json: () => ({}) },
    {
      name: 'reorder a book',
      method: 'PUT',
      path: () => `${projects}${o.book}/order/`,
      json: () => ({ orderedDraftIds: [o.piece, o.chapter] }),
    },
    {
      name: 'move a piece',
      method: 'PUT',
      path: () => `${drafts}${o.piece}/project/`,
      json: () => ({ projectId: null }),
    },
    { name: 'trash a draft', method: 'DELETE', path: () => `${drafts}${o.loose}/` },
    { name: 'list Trash', method: 'GET', path: () => '/api/v1/desk/trash/' },
    { name: 'restore a draft', method: 'POST', path: () => `${drafts}${o.trashed}/restore/`, json: () => ({}) },
    {
      name: 'delete a draft forever',
      method: 'DELETE',
      path: () => `${drafts}${o.trashed}/purge/?expectedRev=${o.trashedRev}`,
    },
    { name: 'list the inbox', method: 'GET', path: () => '/api/v1/community/inbox/' },
    {
      name: 'mark the inbox read',
      method: 'POST',
      path: () => '/api/v1/community/inbox/',
      json: () => ({ all: true }),
    },
  ];
  const authorizations = [
    { name: 'no Authorization header', headers: {} },
    { name: 'a made-up token', headers: { authorization: 'Bearer bm90LWEtcmVhbC10b2tlbi1hdC1hbGwtMTIzNDU2Nzg5MA' } },
  ];
  for (const { name, method, path, json } of routes) {
    test(`${name} without a valid token answers 401 unauthorized and changes nothing`, async () => {
      const owner = await libraryOf('owner', o.book);
      for (const { name: how, headers } of authorizations) {
        const response = await service.call(method, path(), { headers, json: json?.() });
        assertRefused(response, 401, 'unauthorized');
        for (const words of ownerWords) {
          assert.ok(!response.text.includes(words), `${how}: the refusal carries "${words}"`);
        }
      }
      assert.deepEqual(await libraryOf('owner', o.book), owner);
    });
  }
});
