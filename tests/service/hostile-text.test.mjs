// Text a client gets wrong is the client's fault: names that are not UTF-8, or long enough to
// be cut inside a letter, are refused with 400 invalid_request, shown back well-formed, and
// no failure text of the service ever reaches a client. And a recorded answer always
// replays, however deep the document it carries.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  assertRefused,
  createBook,
  createDraft,
  documentOf,
  loadDraft,
  newOpId,
  saveDraft,
  startSignedInService,
} from './service-harness.mjs';

/** Asserts a 400 invalid_request whose field, if any, is well-formed text of at most 40 bytes. */
function assertRefusedCleanly(response, what) {
  assert.equal(response.headers.get('exception_what'), null, `${what}: failure text in a header`);
  assertRefused(response, 400, 'invalid_request');
  const field = response.json.error.field;
  if (field !== undefined) {
    assert.equal(typeof field, 'string', what);
    assert.ok(Buffer.byteLength(field) <= 40, `${what}: field of ${Buffer.byteLength(field)} bytes`);
    assert.ok(!/\uFFFD/.test(field) || what.includes('not UTF-8'), `${what}: a letter was cut: ${field}`);
  }
}

/** The nesting depth of a JSON value (an object or array is one level). */
function depthOf(value) {
  if (value === null || typeof value !== 'object') return 0;
  return 1 + Math.max(0, ...Object.values(value).map(depthOf));
}

describe('hostile text', () => {
  let service;
  let token;
  let draft;
  let book;
  before(async () => {
    ({ service, token } = await startSignedInService());
    ({ document: draft } = await createDraft(service, token, { text: 'steady' }));
    ({ project: book } = await createBook(service, token, { title: 'Book' }));
  });
  after(() => service?.stop());

  // A member name whose 40th byte is inside a two-byte letter.
  const cutName = `${'x'.repeat(39)}é`;
  const bodyRoutes = () => [
    ['POST', '/api/auth/sign-in/email/', false],
    ['POST', '/api/v1/auth/native/exchange/', false],
    ['PUT', '/api/v1/desk/preferences/', true],
    ['POST', '/api/v1/desk/drafts/', true],
    ['PUT', `/api/v1/desk/drafts/${draft.id}/`, true],
    ['POST', `/api/v1/desk/drafts/${draft.id}/archive/`, true],
    ['PUT', `/api/v1/desk/drafts/${draft.id}/form/`, true],
    ['POST', `/api/v1/desk/drafts/${draft.id}/versions/`, true],
    ['PUT', `/api/v1/desk/drafts/${draft.id}/project/`, true],
    ['POST', '/api/v1/desk/projects/', true],
    ['PATCH', `/api/v1/desk/projects/${book.id}/`, true],
    ['POST', `/api/v1/desk/projects/${book.id}/archive/`, true],
    ['POST', `/api/v1/desk/projects/${book.id}/pieces/`, true],
    ['PUT', `/api/v1/desk/projects/${book.id}/order/`, true],
    ['POST', '/api/v1/community/inbox/', true],
  ];
  test('a member name cut inside a letter is refused with 400 on every route that reads a body', async () => {
    for (const [method, path, auth] of bodyRoutes()) {
      const response = await service.call(method, path, { token: auth ? token : undefined, json: { [cutName]: 1 } });
      assertRefusedCleanly(response, `${method} ${path}`);
      // Where the unknown member is what is refused, it is named up to the letter it would cut.
      if (response.json.error.message === 'Unknown member.') assert.equal(response.json.error.field, 'x'.repeat(39));
    }
    const create = await service.call('POST', '/api/v1/desk/drafts/', { token, json: { [cutName]: 1 } });
    assert.equal(create.json.error.field, 'x'.repeat(39));
  });

  const queries = [
    { name: 'a query name that is not UTF-8', path: '/api/v1/community/inbox/?%FF=1', field: '\uFFFD' },
    { name: 'a query name cut inside a letter (not UTF-8)', path: '/api/v1/community/inbox/?%C3=1', field: '\uFFFD' },
    { name: 'a long query name', path: `/api/v1/community/inbox/?${encodeURIComponent(cutName)}=1`, field: 'x'.repeat(39) },
    { name: 'a query value that is not UTF-8', path: '/api/v1/community/inbox/?group=%FF', field: 'group' },
    { name: 'a revision that is not UTF-8', path: () => `/api/v1/desk/drafts/${draft.id}/purge/?expectedRev=%FF`, method: 'DELETE', field: 'expectedRev' },
  ];
  for (const { name, path, method = 'GET', field } of queries) {
    test(`${name} is refused with 400 invalid_request`, async () => {
      const response = await service.call(method, typeof path === 'function' ? path() : path, { token });
      assertRefusedCleanly(response, name);
      assert.equal(response.json.error.field, field);
    });
  }

  test('a body that is not UTF-8 is refused with 400 invalid_request', async () => {
    for (const raw of [Buffer.from('{"title":"a\xc3"}', 'latin1'), Buffer.from([0x7b, 0x22, 0xff, 0x22, 0x3a, 0x31, 0x7d])]) {
      const response = await service.call('POST', '/api/v1/desk/drafts/', { token, raw });
      assertRefusedCleanly(response, 'a body not UTF-8');
    }
  });

  /** A document whose one block nests `levels` paragraphs deep, with text at the bottom. */
  const nested = (levels) => {
    let node = { type: 'text', text: 'deep' };
    for (let i = 0; i < levels; i++) node = { type: 'paragraph', content: [node] };
    return { type: 'doc', content: [node] };
  };

  test('a resolve and a stale save carrying the deepest document accepted replay their recorded answers', async () => {
    // From well inside the nesting guard to past it: every accepted one must replay.
    let deepest = 0;
    for (let levels = 44; levels <= 52; levels++) {
      const { document } = await createDraft(service, token, { text: 'server text' });
      const contentJson = nested(levels);
      const body = { choice: 'keep_mine', opId: newOpId('resolve'), contentJson };
      const resolvePath = `/api/v1/desk/drafts/${document.id}/resolve/`;
      const first = await service.call('POST', resolvePath, { token, json: body });
      if (first.status !== 200) {
        assertRefusedCleanly(first, `a document ${levels} levels deep`);
        continue;
      }
      deepest = Math.max(deepest, depthOf(body));
      const again = await service.call('POST', resolvePath, { token, json: body });
      assert.equal(again.status, 200, `the replay of a resolve ${depthOf(body)} levels deep: ${again.text.slice(0, 200)}`);
      assert.deepEqual(again.json, first.json);

      // A stale save on that draft records a conflict answer carrying the deep document.
      const stale = { opId: newOpId('stale'), baseRev: 1, contentJson: documentOf('late') };
      const conflict = await saveDraft(service, token, document.id, stale);
      assert.equal(conflict.status, 409, conflict.text.slice(0, 200));
      const replayed = await saveDraft(service, token, document.id, stale);
      assert.equal(replayed.status, 409, `the replay of a conflict: ${replayed.text.slice(0, 200)}`);
      assert.deepEqual(replayed.json, conflict.json);
      assert.deepEqual((await loadDraft(service, token, document.id)).contentJson, contentJson);
    }
    assert.ok(deepest >= 98, `the deepest resolve accepted was ${deepest} levels`);
  });
});
