// Books: create (with a first chapter for prose), list, get, rename and describe, set aside,
// pieces filed in a book, reordering, moving pieces between books, and the plan's caps on
// books and loose drafts.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  assertBookPiece,
  assertBookRecord,
  assertDraftRecord,
  assertRefused,
  assertTimestamp,
  createBook,
  createBookPiece,
  createDraft,
  listBooks,
  listDrafts,
  loadBook,
  loadDraft,
  startService,
} from './service-harness.mjs';

const projects = '/api/v1/desk/projects/';

describe('books', () => {
  let service;
  const tokens = {};
  let foreignBook;
  before(async () => {
    service = await startService({
      users: {
        ada: { email: 'ada@example.test' },
        free: { email: 'free@example.test', plan: 'free' },
        crowded: { email: 'crowded@example.test', plan: 'free' },
      },
    });
    for (const [key, user] of Object.entries(service.users)) {
      tokens[key] = (await service.signIn(user.email, user.password)).token;
    }
    foreignBook = (await createBook(service, tokens.free, { title: 'Foreign' })).project.id;
  });
  after(() => service?.stop());

  const call = (method, path, json, token = tokens.ada) => service.call(method, path, { token, json });
  const pieceIds = async (bookId, token = tokens.ada) =>
    (await loadBook(service, token, bookId)).pieces.map((p) => p.id);

  test('the account offers books, Trash and deleting', async () => {
    const response = await call('GET', '/api/v1/desk/account/');
    assert.equal(response.status, 200, response.text);
    for (const name of ['projects', 'trash', 'delete', 'books']) {
      assert.ok(response.json.apiCapabilities.includes(name), `apiCapabilities lacks ${name}`);
    }
  });

  const creations = [
    { name: 'a prose book with a first chapter', kind: 'story', title: 'Salt Road', first: true },
    { name: 'a prose book without one', kind: 'story', title: 'Harbour Lights', first: false },
    {
      name: 'a poetry collection asking for a first chapter',
      kind: 'poem_collection',
      title: 'Nocturnes',
      first: true,
    },
    { name: 'a book without a title', kind: 'poem_collection', title: undefined, first: false, shown: 'Untitled book' },
    { name: 'a book with an empty title', kind: 'story', title: '', first: false, shown: 'Untitled book' },
    { name: 'a book with a title of 200 characters', kind: 'story', title: 't'.repeat(200), first: false },
    { name: 'a book with a title of 200 wide characters', kind: 'story', title: '海'.repeat(200), first: false },
  ];
  for (const { name, kind, title, first, shown = title } of creations) {
    test(`${name} is created and listed`, async () => {
      const { project, firstPiece } = await createBook(service, tokens.ada, { kind, title, withFirstChapter: first });
      assertBookRecord(project);
      assert.deepEqual(
        [project.kind, project.title, project.description, project.archivedAt, project.deletedAt ?? null],
        [kind, shown, '', null, null],
      );
      // Only a prose book starts with a chapter, and only when asked.
      const withChapter = kind === 'story' && first;
      assert.equal(project.pieceCount, withChapter ? 1 : 0);
      const { active, archived } = await listBooks(service, tokens.ada);
      assert.deepEqual(
        active.find((b) => b.id === project.id),
        project,
      );
      assert.ok(!archived.some((b) => b.id === project.id));

      const detail = await loadBook(service, tokens.ada, project.id);
      assert.deepEqual(detail.project, project);
      if (!withChapter) {
        assert.equal(firstPiece, undefined, 'a first piece came with the book');
        assert.deepEqual(detail.pieces, []);
        return;
      }
      assertBookPiece(firstPiece.piece);
      assertDraftRecord(firstPiece.document, { ownerId: service.users.ada.id });
      assert.deepEqual(
        [firstPiece.document.kind, firstPiece.document.projectId, firstPiece.document.body],
        ['story', project.id, ''],
      );
      assert.deepEqual(
        [firstPiece.piece.id, firstPiece.piece.projectId, firstPiece.piece.versionCount],
        [firstPiece.document.id, project.id, 0],
      );
      assert.deepEqual(detail.pieces, [firstPiece.piece]);
      const loaded = await loadDraft(service, tokens.ada, firstPiece.document.id);
      assert.equal(loaded.projectId, project.id);
    });
  }

  const refusedCreates = [
    { name: 'no withFirstChapter', json: { kind: 'story' }, field: 'withFirstChapter' },
    {
      name: 'withFirstChapter in a string',
      json: { kind: 'story', withFirstChapter: 'true' },
      field: 'withFirstChapter',
    },
    { name: 'no kind', json: { withFirstChapter: false }, field: 'kind' },
    { name: 'a piece kind for a book', json: { kind: 'poem', withFirstChapter: false }, field: 'kind' },
    { name: 'an unknown kind', json: { kind: 'novel', withFirstChapter: false }, field: 'kind' },
    {
      name: 'a title of 201 characters',
      json: { kind: 'story', withFirstChapter: false, title: 'x'.repeat(201) },
      field: 'title',
    },
    { name: 'a title that is a number', json: { kind: 'story', withFirstChapter: false, title: 7 }, field: 'title' },
    { name: 'an unknown member', json: { kind: 'story', withFirstChapter: false, colour: 'red' }, field: 'colour' },
    { name: 'a body that is not JSON', raw: '{"kind": "story", ' },
    { name: 'a body that is a JSON array', raw: '[]' },
  ];
  for (const { name, json, raw, field } of refusedCreates) {
    test(`a book create with ${name} is refused and creates nothing`, async () => {
      const before = await listBooks(service, tokens.ada);
      const response = await service.call('POST', projects, { token: tokens.ada, json, raw });
      assertRefused(response, 400, 'invalid_request', field ? { field } : {});
      assert.deepEqual(await listBooks(service, tokens.ada), before);
    });
  }

  test('a book lists its pieces in order with their version counts', async () => {
    const { project } = await createBook(service, tokens.ada, { kind: 'poem_collection', title: 'Tides' });
    const first = await createBookPiece(service, tokens.ada, project.id, { title: 'Ebb' });
    const second = await createBookPiece(service, tokens.ada, project.id, { title: 'Flood' });
    const pin = await call('POST', `/api/v1/desk/drafts/${second.id}/versions/`, { label: 'kept' });
    assert.equal(pin.status, 201, pin.text);

    const detail = await loadBook(service, tokens.ada, project.id);
    assertBookRecord(detail.project);
    detail.pieces.forEach(assertBookPiece);
    assert.deepEqual(
      detail.pieces.map((p) => [p.id, p.title, p.kind, p.versionCount]),
      [
        [first.id, 'Ebb', 'poem', 0],
        [second.id, 'Flood', 'poem', 1],
      ],
    );
    assert.ok(detail.pieces[0].position < detail.pieces[1].position, 'positions do not follow the order');
    assert.equal(detail.project.pieceCount, 2);
  });

  const pieceKinds = [
    { book: 'poem_collection', piece: 'poem' },
    { book: 'story', piece: 'story' },
  ];
  for (const { book, piece } of pieceKinds) {
    test(`a piece added to a ${book} is a ${piece} filed at the end`, async () => {
      const { project, firstPiece } = await createBook(service, tokens.ada, { kind: book, withFirstChapter: true });
      const earlier = await createBookPiece(service, tokens.ada, project.id, { title: 'Earlier' });
      const response = await call('POST', `${projects}${project.id}/pieces/`, { title: '  Coda  ' });
      assert.equal(response.status, 201, response.text);
      const { document } = response.json;
      assertDraftRecord(document, { ownerId: service.users.ada.id });
      assert.deepEqual([document.kind, document.projectId, document.title], [piece, project.id, 'Coda']);

      const expected = [firstPiece?.document.id, earlier.id, document.id].filter((id) => id !== undefined);
      assert.deepEqual(await pieceIds(project.id), expected);
      assert.equal((await loadBook(service, tokens.ada, project.id)).project.pieceCount, expected.length);
      const listed = (await listDrafts(service, tokens.ada)).documents.find((d) => d.id === document.id);
      assert.equal(listed?.projectId, project.id);
    });
  }

  test('a piece added without a title gets the title of a new draft', async () => {
    const { project } = await createBook(service, tokens.ada);
    const untitled = await createBookPiece(service, tokens.ada, project.id);
    assert.equal(untitled.title, 'Untitled draft');
    assert.equal((await loadBook(service, tokens.ada, project.id)).pieces[0].title, 'Untitled draft');
  });

  const refusedPieces = [
    { name: 'a title of 201 characters', json: { title: 'p'.repeat(201) }, field: 'title' },
    { name: 'a title that is a boolean', json: { title: false }, field: 'title' },
    { name: 'an unknown member', json: { kind: 'story' }, field: 'kind' },
    { name: 'a body that is not JSON', raw: '{"title": ' },
  ];
  for (const { name, json, raw, field } of refusedPieces) {
    test(`a piece create with ${name} is refused and files nothing`, async () => {
      const { project } = await createBook(service, tokens.ada);
      const response = await service.call('POST', `${projects}${project.id}/pieces/`, { token: tokens.ada, json, raw });
      assertRefused(response, 400, 'invalid_request', field ? { field } : {});
      assert.deepEqual(await pieceIds(project.id), []);
    });
  }

  const updates = [
    { name: 'a new title', change: { title: 'Second Tide' }, title: 'Second Tide', description: 'what the sea keeps' },
    { name: 'a new description', change: { description: 'salt' }, title: 'First Tide', description: 'salt' },
    { name: 'both', change: { title: 'Third', description: '' }, title: 'Third', description: '' },
    {
      name: 'a description of 2000 characters',
      change: { description: 'd'.repeat(2000) },
      title: 'First Tide',
      description: 'd'.repeat(2000),
    },
    {
      name: 'a description of 2000 wide characters',
      change: { description: 'ü'.repeat(2000) },
      title: 'First Tide',
      description: 'ü'.repeat(2000),
    },
  ];
  for (const { name, change, title, description } of updates) {
    test(`an update with ${name} changes only what it names`, async () => {
      const { project } = await createBook(service, tokens.ada, { title: 'First Tide' });
      const described = await call('PATCH', `${projects}${project.id}/`, { description: 'what the sea keeps' });
      assert.equal(described.status, 200, described.text);

      const response = await call('PATCH', `${projects}${project.id}/`, change);
      assert.equal(response.status, 200, response.text);
      assertBookRecord(response.json.project);
      assert.deepEqual([response.json.project.title, response.json.project.description], [title, description]);
      assert.ok(Date.parse(response.json.project.updatedAt) >= Date.parse(described.json.project.updatedAt));
      assert.deepEqual((await loadBook(service, tokens.ada, project.id)).project, response.json.project);
    });
  }

  const refusedUpdates = [
    { name: 'an empty object', json: {} },
    { name: 'a description of 2001 characters', json: { description: 'd'.repeat(2001) }, field: 'description' },
    { name: 'a title of 201 characters', json: { title: 'u'.repeat(201) }, field: 'title' },
    { name: 'a null description', json: { description: null }, field: 'description' },
    { name: 'an unknown member', json: { title: 'x', kind: 'story' }, field: 'kind' },
    { name: 'a body that is not JSON', raw: '{"title"' },
  ];
  for (const { name, json, raw, field } of refusedUpdates) {
    test(`an update with ${name} is refused and changes nothing`, async () => {
      const { project } = await createBook(service, tokens.ada, { title: 'Unmoved' });
      const response = await service.call('PATCH', `${projects}${project.id}/`, { token: tokens.ada, json, raw });
      assertRefused(response, 400, 'invalid_request', field ? { field } : {});
      assert.deepEqual((await loadBook(service, tokens.ada, project.id)).project, project);
    });
  }

  test('a book set aside moves to the archived list and back', async () => {
    const { project } = await createBook(service, tokens.ada, { kind: 'story', withFirstChapter: true });
    const aside = await call('POST', `${projects}${project.id}/archive/`, { archived: true });
    assert.equal(aside.status, 200, aside.text);
    assertBookRecord(aside.json.project);
    assertTimestamp(aside.json.project.archivedAt, 'archivedAt');
    let lists = await listBooks(service, tokens.ada);
    assert.ok(!lists.active.some((b) => b.id === project.id), 'a set-aside book is still active');
    assert.deepEqual(
      lists.archived.find((b) => b.id === project.id),
      aside.json.project,
    );
    // Setting aside keeps every piece.
    assert.equal((await loadBook(service, tokens.ada, project.id)).pieces.length, 1);

    const back = await call('POST', `${projects}${project.id}/archive/`, { archived: false });
    assert.equal(back.status, 200, back.text);
    assert.equal(back.json.project.archivedAt, null);
    lists = await listBooks(service, tokens.ada);
    assert.ok(lists.active.some((b) => b.id === project.id));
    assert.ok(!lists.archived.some((b) => b.id === project.id));
  });

  const refusedArchives = [
    { name: 'no archived', json: {}, field: 'archived' },
    { name: 'archived in a string', json: { archived: 'yes' }, field: 'archived' },
    { name: 'an unknown member', json: { archived: true, until: 'spring' }, field: 'until' },
  ];
  for (const { name, json, field } of refusedArchives) {
    test(`setting a book aside with ${name} is refused`, async () => {
      const { project } = await createBook(service, tokens.ada);
      assertRefused(await call('POST', `${projects}${project.id}/archive/`, json), 400, 'invalid_request', { field });
      assert.equal((await loadBook(service, tokens.ada, project.id)).project.archivedAt, null);
    });
  }

  /** A book of three poems and their ids in filing order. */
  async function bookOfThree(token = tokens.ada) {
    const { project } = await createBook(service, token, { title: 'Three' });
    const ids = [];
    for (const title of ['one', 'two', 'three']) {
      ids.push((await createBookPiece(service, token, project.id, { title })).id);
    }
    return { book: project.id, ids };
  }

  test('a new order is kept and answered with the pieces in it', async () => {
    const { book, ids } = await bookOfThree();
    const order = [ids[2], ids[0], ids[1]];
    const response = await call('PUT', `${projects}${book}/order/`, { orderedDraftIds: order });
    assert.equal(response.status, 200, response.text);
    response.json.pieces.forEach(assertBookPiece);
    assert.deepEqual(
      response.json.pieces.map((p) => p.id),
      order,
    );
    const positions = response.json.pieces.map((p) => p.position);
    assert.deepEqual(positions, [...positions].sort((a, b) => a - b), 'positions do not follow the order');
    assert.equal(new Set(positions).size, positions.length, 'two pieces share a position');
    const detail = await loadBook(service, tokens.ada, book);
    assert.deepEqual(detail.pieces, response.json.pieces);
  });

  // Each case answers the ids to send, from the book's three pieces and other drafts.
  const staleOrders = [
    { name: 'a piece missing', ids: ({ ids }) => [ids[1], ids[0]] },
    { name: 'a loose draft added', ids: ({ ids, loose }) => [...ids, loose] },
    { name: 'a piece of another book', ids: ({ ids, elsewhere }) => [ids[0], ids[1], elsewhere] },
    { name: 'another account draft added', ids: ({ ids, foreign }) => [...ids, foreign] },
    { name: 'another account draft in place of a piece', ids: ({ ids, foreign }) => [ids[0], ids[1], foreign] },
    { name: 'a piece twice', ids: ({ ids }) => [ids[0], ids[1], ids[2], ids[0]] },
    { name: 'a piece twice in place of another', ids: ({ ids }) => [ids[0], ids[1], ids[1]] },
    { name: 'an id never given', ids: ({ ids }) => [...ids, 2147483647] },
    { name: 'a piece now in Trash', ids: ({ ids, trashed }) => [...ids, trashed] },
  ];
  for (const { name, ids: orderOf } of staleOrders) {
    test(`an order with ${name} answers 409 order_stale and keeps the order`, async () => {
      const book = await bookOfThree();
      const trashed = await createBookPiece(service, tokens.ada, book.book, { title: 'gone' });
      const removed = await call('DELETE', `/api/v1/desk/drafts/${trashed.id}/`);
      assert.equal(removed.status, 200, removed.text);
      const ids = {
        ...book,
        trashed: trashed.id,
        loose: (await createDraft(service, tokens.ada, { text: 'loose' })).document.id,
        elsewhere: (await bookOfThree()).ids[0],
        foreign: (await createDraft(service, tokens.free, { text: 'not yours' })).document.id,
      };
      const response = await call('PUT', `${projects}${book.book}/order/`, { orderedDraftIds: orderOf(ids) });
      assertRefused(response, 409, 'order_stale');
      assert.ok(!response.text.includes('not yours'));
      assert.deepEqual(await pieceIds(book.book), book.ids);
    });
  }

  const refusedOrders = [
    { name: 'no ids', json: { orderedDraftIds: [] } },
    { name: '501 ids', json: { orderedDraftIds: Array.from({ length: 501 }, (_, i) => i + 1) } },
    { name: 'an id in a string', json: (ids) => ({ orderedDraftIds: [String(ids[0]), ids[1], ids[2]] }) },
    { name: 'an id of 0', json: (ids) => ({ orderedDraftIds: [0, ...ids] }) },
    { name: 'a fractional id', json: (ids) => ({ orderedDraftIds: [ids[0] + 0.5, ids[1], ids[2]] }) },
    { name: 'no orderedDraftIds', json: {}, field: 'orderedDraftIds' },
    { name: 'an unknown member', json: (ids) => ({ orderedDraftIds: ids, baseRev: 1 }), field: 'baseRev' },
  ];
  for (const { name, json, field } of refusedOrders) {
    test(`an order with ${name} is refused as invalid`, async () => {
      const { book, ids } = await bookOfThree();
      const body = typeof json === 'function' ? json(ids) : json;
      const response = await call('PUT', `${projects}${book}/order/`, body);
      assertRefused(response, 400, 'invalid_request', field ? { field } : {});
      assert.deepEqual(await pieceIds(book), ids);
    });
  }

  test('a loose draft moved into a book goes to its end, then to another book, then loose', async () => {
    const { book: first, ids: firstIds } = await bookOfThree();
    const { book: second, ids: secondIds } = await bookOfThree();
    const { document } = await createDraft(service, tokens.ada, { title: 'Wanderer', text: 'from room to room' });
    const move = (projectId) => call('PUT', `/api/v1/desk/drafts/${document.id}/project/`, { projectId });

    const intoFirst = await move(first);
    assert.equal(intoFirst.status, 200, intoFirst.text);
    assertDraftRecord(intoFirst.json.document, { ownerId: service.users.ada.id });
    assert.deepEqual(
      [intoFirst.json.document.projectId, intoFirst.json.document.body, intoFirst.json.document.rev],
      [first, 'from room to room', document.rev],
    );
    assert.deepEqual(await pieceIds(first), [...firstIds, document.id]);

    const intoSecond = await move(second);
    assert.equal(intoSecond.status, 200, intoSecond.text);
    assert.equal(intoSecond.json.document.projectId, second);
    assert.deepEqual(await pieceIds(first), firstIds);
    assert.deepEqual(await pieceIds(second), [...secondIds, document.id]);
    assert.equal((await loadBook(service, tokens.ada, first)).project.pieceCount, 3);

    const loose = await move(null);
    assert.equal(loose.status, 200, loose.text);
    assert.equal(loose.json.document.projectId, null);
    assert.deepEqual(await pieceIds(second), secondIds);
    assert.equal((await loadDraft(service, tokens.ada, document.id)).projectId, null);
  });

  const refusedMoves = [
    { name: 'to a book never given', json: () => ({ projectId: 2147483647 }), status: 404, code: 'not_found' },
    { name: 'to a book in Trash', json: (o) => ({ projectId: o.trashedBook }), status: 404, code: 'not_found' },
    { name: 'to another account book', json: (o) => ({ projectId: o.foreignBook }), status: 404, code: 'not_found' },
    { name: 'with a book id in a string', json: (o) => ({ projectId: String(o.book) }), field: 'projectId' },
    { name: 'with a book id of 0', json: () => ({ projectId: 0 }), field: 'projectId' },
    { name: 'without projectId', json: () => ({}), field: 'projectId' },
    { name: 'with an unknown member', json: (o) => ({ projectId: o.book, position: 0 }), field: 'position' },
  ];
  for (const { name, json, status = 400, code = 'invalid_request', field } of refusedMoves) {
    test(`a move ${name} is refused and leaves the piece where it was`, async () => {
      const { book, ids } = await bookOfThree();
      const { project: trashed } = await createBook(service, tokens.ada);
      assert.equal((await call('DELETE', `${projects}${trashed.id}/`)).status, 200);

      const body = json({ book, trashedBook: trashed.id, foreignBook });
      const response = await call('PUT', `/api/v1/desk/drafts/${ids[1]}/project/`, body);
      assertRefused(response, status, code, field ? { field } : {});
      assert.ok(!response.text.includes('Foreign'));
      assert.deepEqual(await pieceIds(book), ids);
      assert.deepEqual(await pieceIds(foreignBook, tokens.free), []);
    });
  }

  test('a move of a draft never given answers 404 not_found', async () => {
    const { project } = await createBook(service, tokens.ada);
    const response = await call('PUT', '/api/v1/desk/drafts/2147483647/project/', { projectId: project.id });
    assertRefused(response, 404, 'not_found');
    assert.deepEqual(await pieceIds(project.id), []);
  });

  // Every book route on a book id that was never given.
  const unknownBook = 2147483647;
  const bookRoutes = [
    { name: 'get', method: 'GET' },
    { name: 'update', method: 'PATCH', json: { title: 'x' } },
    { name: 'archive', method: 'POST', suffix: 'archive/', json: { archived: true } },
    { name: 'delete', method: 'DELETE' },
    { name: 'restore', method: 'POST', suffix: 'restore/' },
    { name: 'purge', method: 'DELETE', suffix: 'purge/' },
    { name: 'create piece', method: 'POST', suffix: 'pieces/', json: { title: 'x' } },
    { name: 'reorder', method: 'PUT', suffix: 'order/', json: { orderedDraftIds: [1] } },
  ];
  for (const { name, method, suffix = '', json } of bookRoutes) {
    test(`${name} of a book never given answers 404 not_found`, async () => {
      const drafts = (await listDrafts(service, tokens.ada)).documents;
      assertRefused(await call(method, `${projects}${unknownBook}/${suffix}`, json), 404, 'not_found');
      assert.deepEqual((await listDrafts(service, tokens.ada)).documents, drafts);
    });
  }

  // An id that cannot exist may be refused as not found or as a malformed request.
  for (const id of ['0', '2147483648', 'abc', '-1']) {
    test(`a book id of ${id} is refused on get and update`, async () => {
      for (const [method, json] of [
        ['GET', undefined],
        ['PATCH', { title: 'x' }],
      ]) {
        const response = await call(method, `${projects}${id}/`, json);
        const code = response.json?.error?.code;
        assert.ok(['not_found', 'invalid_request'].includes(code), `${method}: ${response.status} ${response.text}`);
        assertRefused(response, code === 'not_found' ? 404 : 400, code);
      }
    });
  }

  test('the plan cap counts books on the desk, not those set aside or in Trash', async () => {
    const token = tokens.free;
    const account = await call('GET', '/api/v1/desk/account/', undefined, token);
    assert.equal(account.json.caps.projects, 3);
    // The foreign book of the move cases is one of them.
    const held = (await listBooks(service, token)).active.length;
    const books = [];
    for (let i = held; i < 3; i++) books.push((await createBook(service, token, { kind: 'story' })).project.id);
    const create = () => call('POST', projects, { kind: 'story', title: 'Fourth', withFirstChapter: true }, token);
    const drafts = (await listDrafts(service, token)).documents;
    assertRefused(await create(), 403, 'capped', { cap: 'projects' });
    assert.ok(!(await listBooks(service, token)).active.some((b) => b.title === 'Fourth'));
    assert.deepEqual((await listDrafts(service, token)).documents, drafts, 'a refused book left a first chapter');

    // Setting one aside makes room; bringing it back while full is refused.
    assert.equal((await call('POST', `${projects}${books[0]}/archive/`, { archived: true }, token)).status, 200);
    const fourth = await create();
    assert.equal(fourth.status, 201, fourth.text);
    assertRefused(await call('POST', `${projects}${books[0]}/archive/`, { archived: false }, token), 403, 'capped', {
      cap: 'projects',
    });
    assert.notEqual((await loadBook(service, token, books[0])).project.archivedAt, null);

    // A book in Trash makes room too, and cannot come back while the desk is full.
    assert.equal((await call('DELETE', `${projects}${books[1]}/`, undefined, token)).status, 200);
    const back = await call('POST', `${projects}${books[0]}/archive/`, { archived: false }, token);
    assert.equal(back.status, 200, back.text);
    assertRefused(await call('POST', `${projects}${books[1]}/restore/`, undefined, token), 403, 'capped', {
      cap: 'projects',
    });
    const trash = await call('GET', '/api/v1/desk/trash/', undefined, token);
    assert.ok(trash.json.projects.some((b) => b.id === books[1]), 'the refused book left Trash');
  });

  test('the plan cap on loose drafts holds for moves out of a book and restores from Trash', async () => {
    const token = tokens.crowded;
    const account = await call('GET', '/api/v1/desk/account/', undefined, token);
    const cap = account.json.caps.looseDrafts;
    assert.equal(cap, 100);
    const { project, firstPiece } = await createBook(service, token, { kind: 'story', withFirstChapter: true });
    const chapter = firstPiece.document.id;
    const loose = [];
    for (let i = 0; i < cap; i++) loose.push((await createDraft(service, token)).document.id);
    const create = await call('POST', '/api/v1/desk/drafts/', { clientId: 'client-over-cap', kind: 'poem' }, token);
    assertRefused(create, 403, 'capped', { cap: 'looseDrafts' });

    const toLoose = () => call('PUT', `/api/v1/desk/drafts/${chapter}/project/`, { projectId: null }, token);
    assertRefused(await toLoose(), 403, 'capped', { cap: 'looseDrafts' });
    assert.deepEqual(await pieceIds(project.id, token), [chapter]);

    // Filing a loose draft is always allowed and makes room for one.
    const filed = await call('PUT', `/api/v1/desk/drafts/${loose[0]}/project/`, { projectId: project.id }, token);
    assert.equal(filed.status, 200, filed.text);
    const moved = await toLoose();
    assert.equal(moved.status, 200, moved.text);
    assert.equal(moved.json.document.projectId, null);

    // A loose draft in Trash does not count, and cannot come back while the desk is full.
    assert.equal((await call('DELETE', `/api/v1/desk/drafts/${loose[1]}/`, undefined, token)).status, 200);
    await createDraft(service, token);
    const restore = await call('POST', `/api/v1/desk/drafts/${loose[1]}/restore/`, {}, token);
    assertRefused(restore, 403, 'capped', { cap: 'looseDrafts' });
    assertTimestamp((await loadDraft(service, token, loose[1])).deletedAt, 'deletedAt of the refused restore');

    // A draft set aside does not count either.
    const aside = await call('POST', `/api/v1/desk/drafts/${loose[2]}/archive/`, { archived: true }, token);
    assert.equal(aside.status, 200, aside.text);
    const second = await call('POST', `/api/v1/desk/drafts/${loose[1]}/restore/`, {}, token);
    assert.equal(second.status, 200, second.text);
    assert.deepEqual([second.json.document.deletedAt ?? null, second.json.document.projectId], [null, null]);
  });
});
