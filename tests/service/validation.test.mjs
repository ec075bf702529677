// Request bodies are checked strictly: malformed JSON, unknown members, wrong types and
// values past their limits answer 400 invalid_request (naming the member at fault), bodies
// over the size limit answer 413 payload_too_large, and a refused request changes nothing.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  assertRefused,
  createDraft,
  documentOf,
  listVersions,
  loadDraft,
  newOpId,
  saveDraft,
  startSignedInService,
} from './service-harness.mjs';

const mebibyte = 1024 * 1024;

describe('strict request bodies', () => {
  let service;
  let token;
  let draft;
  before(async () => {
    ({ service, token } = await startSignedInService());
    const { document } = await createDraft(service, token, { title: 'Steady', text: 'nothing moves' });
    const saved = await saveDraft(service, token, document.id, { baseRev: document.rev, text: 'nothing moves here' });
    assert.equal(saved.json?.outcome, 'saved', saved.text);
    draft = await loadDraft(service, token, document.id);
  });
  after(() => service?.stop());

  const blocks = (count) => ({ type: 'doc', content: Array.from({ length: count }, () => ({ type: 'paragraph' })) });

  // Each route with a body it accepts; a case changes that body (`with`, `drop`) or sends
  // `raw` text instead.
  const routes = {
    create: {
      method: 'POST',
      path: () => '/api/v1/desk/drafts/',
      good: () => ({ clientId: newOpId('client'), kind: 'poem', title: 'New', contentJson: documentOf('new') }),
    },
    save: {
      method: 'PUT',
      path: () => `/api/v1/desk/drafts/${draft.id}/`,
      good: () => ({ opId: newOpId(), baseRev: draft.rev, contentJson: documentOf('changed'), title: 'Changed' }),
    },
    resolve: {
      method: 'POST',
      path: () => `/api/v1/desk/drafts/${draft.id}/resolve/`,
      good: () => ({ choice: 'keep_mine', opId: newOpId(), contentJson: documentOf('changed') }),
    },
    archive: {
      method: 'POST',
      path: () => `/api/v1/desk/drafts/${draft.id}/archive/`,
      good: () => ({ archived: true }),
    },
    pin: { method: 'POST', path: () => `/api/v1/desk/drafts/${draft.id}/versions/`, good: () => ({ label: 'x' }) },
    restore: {
      method: 'POST',
      path: (versionId) => `/api/v1/desk/drafts/${draft.id}/versions/${versionId}/restore/`,
      good: () => ({}),
    },
  };

  const cases = [
    { route: 'create', name: 'text that is not JSON', raw: '{"clientId": "client-123", "kind": ' },
    { route: 'create', name: 'a JSON array', raw: '[]' },
    { route: 'create', name: 'a JSON string', raw: '"poem"' },
    { route: 'create', name: 'an unknown member', with: { mood: 'blue' }, field: 'mood' },
    { route: 'create', name: 'no clientId', drop: 'clientId', field: 'clientId' },
    { route: 'create', name: 'a clientId of 7 characters', with: { clientId: 'abcdefg' }, field: 'clientId' },
    { route: 'create', name: 'a clientId of 65 characters', with: { clientId: 'c'.repeat(65) }, field: 'clientId' },
    { route: 'create', name: 'a clientId with a dot', with: { clientId: 'client.1234' }, field: 'clientId' },
    { route: 'create', name: 'an unknown kind', with: { kind: 'essay' }, field: 'kind' },
    { route: 'create', name: 'no kind', drop: 'kind', field: 'kind' },
    { route: 'create', name: 'a title that is a number', with: { title: 42 }, field: 'title' },
    {
      route: 'create',
      name: 'a document of another type',
      with: { contentJson: { type: 'para', content: [] } },
      field: 'contentJson',
    },
    {
      route: 'create',
      name: 'a document without a content array',
      with: { contentJson: { type: 'doc', content: 'x' } },
      field: 'contentJson',
    },
    { route: 'create', name: 'a document of 8001 blocks', with: { contentJson: blocks(8001) }, field: 'contentJson' },
    { route: 'save', name: 'text that is not JSON', raw: '{"opId": ' },
    { route: 'save', name: 'an unknown member', with: { force: true }, field: 'force' },
    { route: 'save', name: 'no opId', drop: 'opId', field: 'opId' },
    { route: 'save', name: 'an opId of 3 characters', with: { opId: 'abc' }, field: 'opId' },
    { route: 'save', name: 'no baseRev', drop: 'baseRev', field: 'baseRev' },
    { route: 'save', name: 'a negative baseRev', with: { baseRev: -1 }, field: 'baseRev' },
    { route: 'save', name: 'a baseRev in a string', with: () => ({ baseRev: String(draft.rev) }), field: 'baseRev' },
    { route: 'save', name: 'a fractional baseRev', with: () => ({ baseRev: draft.rev + 0.5 }), field: 'baseRev' },
    { route: 'save', name: 'a baseRev past the revision range', with: { baseRev: 2147483648 }, field: 'baseRev' },
    { route: 'save', name: 'no document', drop: 'contentJson', field: 'contentJson' },
    { route: 'save', name: 'a null document', with: { contentJson: null }, field: 'contentJson' },
    { route: 'save', name: 'a title that is a boolean', with: { title: true }, field: 'title' },
    { route: 'save', name: 'a document of 8001 blocks', with: { contentJson: blocks(8001) }, field: 'contentJson' },
    { route: 'resolve', name: 'an unknown choice', with: { choice: 'keep_both' }, field: 'choice' },
    { route: 'resolve', name: 'keep_mine without an opId', drop: 'opId', field: 'opId' },
    { route: 'resolve', name: 'keep_mine without a document', drop: 'contentJson', field: 'contentJson' },
    { route: 'resolve', name: 'an unknown member', with: { baseRev: 1 }, field: 'baseRev' },
    { route: 'archive', name: 'archived in a string', with: { archived: 'true' }, field: 'archived' },
    { route: 'archive', name: 'no archived', drop: 'archived', field: 'archived' },
    { route: 'archive', name: 'an unknown member', with: { until: 'spring' }, field: 'until' },
    { route: 'pin', name: 'a label of 81 characters', with: { label: 'l'.repeat(81) }, field: 'label' },
    { route: 'pin', name: 'a label that is a number', with: { label: 5 }, field: 'label' },
    { route: 'pin', name: 'an unknown member', with: { origin: 'conflict' }, field: 'origin' },
    { route: 'pin', name: 'text that is not JSON', raw: '{label' },
    { route: 'restore', name: 'a member in its empty object', with: { force: true }, field: 'force' },
    { route: 'restore', name: 'text that is not JSON', raw: '{{' },
  ];

  /** The JSON body of a case: the route's good body with the case's change. */
  function bodyOf({ route, with: change, drop }) {
    const body = { ...routes[route].good(), ...(typeof change === 'function' ? change() : change) };
    if (drop) delete body[drop];
    return body;
  }

  /** The state a refused request must leave untouched. */
  async function snapshot() {
    const document = await loadDraft(service, token, draft.id);
    const list = await service.call('GET', '/api/v1/desk/drafts/?include=trashed', { token });
    return {
      draft: [document.rev, document.title, document.body, document.archivedAt, document.updatedAt],
      versions: (await listVersions(service, token, draft.id)).versions.map((v) => v.id),
      drafts: list.json.documents.length,
    };
  }

  let versionId;
  async function pinnedVersionId() {
    if (versionId === undefined) {
      const pinned = await service.call('POST', routes.pin.path(), { token, json: { label: 'for restore' } });
      assert.equal(pinned.status, 201, pinned.text);
      versionId = pinned.json.version.id;
    }
    return versionId;
  }

  for (const testCase of cases) {
    const { route, name, field } = testCase;
    test(`${route} with ${name} answers 400 invalid_request${field ? ` naming ${field}` : ''}`, async () => {
      const { method, path } = routes[route];
      const target = route === 'restore' ? path(await pinnedVersionId()) : path();
      const before = await snapshot();
      const sent = testCase.raw === undefined ? { token, json: bodyOf(testCase) } : { token, raw: testCase.raw };
      const response = await service.call(method, target, sent);
      assertRefused(response, 400, 'invalid_request', field ? { field } : {});
      assert.deepEqual(await snapshot(), before);
    });
  }

  // A document may carry further members on its top node; one of over 2 MiB makes a body
  // too large without making the text long.
  const padded = () => ({ ...documentOf('short text'), padding: 'p'.repeat(2 * mebibyte + 16) });
  const oversized = [
    { route: 'create', name: 'a create of over 2 MiB', with: () => ({ contentJson: padded() }) },
    { route: 'save', name: 'a save of over 2 MiB', with: () => ({ contentJson: padded() }) },
    { route: 'save', name: '3 MiB that is not JSON', raw: `{"opId": "${'x'.repeat(3 * mebibyte)}` },
    { route: 'pin', name: 'a pin of over 2 MiB', with: () => ({ filler: 'f'.repeat(2 * mebibyte) }) },
  ];
  for (const testCase of oversized) {
    test(`${testCase.name} answers 413 payload_too_large and changes nothing`, async () => {
      const { method, path } = routes[testCase.route];
      const before = await snapshot();
      const sent = testCase.raw === undefined ? { token, json: bodyOf(testCase) } : { token, raw: testCase.raw };
      const response = await service.call(method, path(), sent);
      assertRefused(response, 413, 'payload_too_large');
      assert.deepEqual(await snapshot(), before);
      assert.ok(service.isRunning(), 'the service stopped');
    });
  }

  test('a sign-in of over 2 MiB answers 413 payload_too_large and no token', async () => {
    const response = await service.call('POST', '/api/auth/sign-in/email/', {
      json: { email: service.users.ada.email, password: 'p'.repeat(2 * mebibyte + 16) },
    });
    assertRefused(response, 413, 'payload_too_large');
    assert.equal(response.headers.get('set-auth-token'), null);
  });

  test('a document just under the size limit and the piece limit is saved', async () => {
    const current = await loadDraft(service, token, draft.id);
    const contentJson = { ...documentOf('short text'), padding: 'p'.repeat(mebibyte) };
    const response = await saveDraft(service, token, draft.id, { baseRev: current.rev, contentJson });
    assert.equal(response.json?.outcome, 'saved', response.text.slice(0, 300));
    assert.equal(response.json.body, 'short text');
    assert.deepEqual((await loadDraft(service, token, draft.id)).contentJson, contentJson);
    draft = await loadDraft(service, token, draft.id);
  });
});
