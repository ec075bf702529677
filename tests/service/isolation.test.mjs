// Each account sees and changes only its own drafts and versions: another account's ids
// answer 404 not_found on every draft route, never their content, and change nothing.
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
  startService,
} from './service-harness.mjs';

const ownerText = 'a letter never sent, kept in the blue tin';

describe('one account cannot reach another account drafts', () => {
  let service;
  let owner;
  let intruder;
  let ownerDraft;
  let ownerVersionId;
  let intruderDraft;
  before(async () => {
    service = await startService({
      users: { owner: { email: 'owner@example.test' }, intruder: { email: 'intruder@example.test' } },
    });
    owner = (await service.signIn(service.users.owner.email, service.users.owner.password)).token;
    intruder = (await service.signIn(service.users.intruder.email, service.users.intruder.password)).token;

    const created = await createDraft(service, owner, { clientId: 'client-shared-id', title: 'Tin', text: ownerText });
    const pinned = await service.call('POST', `/api/v1/desk/drafts/${created.document.id}/versions/`, {
      token: owner,
      json: { label: 'kept' },
    });
    assert.equal(pinned.status, 201, pinned.text);
    ownerVersionId = pinned.json.version.id;
    ownerDraft = await loadDraft(service, owner, created.document.id);
    intruderDraft = (await createDraft(service, intruder, { text: 'the intruder piece' })).document;
  });
  after(() => service?.stop());

  const intrusions = [
    { name: 'load', method: 'GET', path: (o) => `/api/v1/desk/drafts/${o.draft}/` },
    {
      name: 'save',
      method: 'PUT',
      path: (o) => `/api/v1/desk/drafts/${o.draft}/`,
      json: (o) => ({ opId: newOpId('intrude'), baseRev: o.rev, contentJson: documentOf('overwritten') }),
    },
    {
      name: 'resolve',
      method: 'POST',
      path: (o) => `/api/v1/desk/drafts/${o.draft}/resolve/`,
      json: () => ({ choice: 'keep_mine', opId: newOpId('intrude'), contentJson: documentOf('overwritten') }),
    },
    {
      name: 'archive',
      method: 'POST',
      path: (o) => `/api/v1/desk/drafts/${o.draft}/archive/`,
      json: () => ({ archived: true }),
    },
    { name: 'versions', method: 'GET', path: (o) => `/api/v1/desk/drafts/${o.draft}/versions/` },
    { name: 'version', method: 'GET', path: (o) => `/api/v1/desk/drafts/${o.draft}/versions/${o.version}/` },
    {
      name: 'pin',
      method: 'POST',
      path: (o) => `/api/v1/desk/drafts/${o.draft}/versions/`,
      json: () => ({ label: 'stolen' }),
    },
    {
      name: 'restore',
      method: 'POST',
      path: (o) => `/api/v1/desk/drafts/${o.draft}/versions/${o.version}/restore/`,
      json: () => ({}),
    },
    {
      name: 'version through the intruder own draft',
      method: 'GET',
      path: (o) => `/api/v1/desk/drafts/${o.ownDraft}/versions/${o.version}/`,
    },
    {
      name: 'restore through the intruder own draft',
      method: 'POST',
      path: (o) => `/api/v1/desk/drafts/${o.ownDraft}/versions/${o.version}/restore/`,
      json: () => ({}),
    },
  ];

  for (const { name, method, path, json } of intrusions) {
    test(`${name} of another account's draft answers 404 not_found and changes nothing`, async () => {
      const ids = { draft: ownerDraft.id, rev: ownerDraft.rev, version: ownerVersionId, ownDraft: intruderDraft.id };
      const versionsBefore = await listVersions(service, owner, ownerDraft.id);

      const response = await service.call(method, path(ids), { token: intruder, json: json?.(ids) });
      assertRefused(response, 404, 'not_found');
      assert.ok(!response.text.includes('blue tin'), 'the refusal carries the owner text');

      const now = await loadDraft(service, owner, ownerDraft.id);
      for (const member of ['rev', 'title', 'body', 'archivedAt', 'updatedAt']) {
        assert.deepEqual(now[member], ownerDraft[member], `owner draft ${member} changed`);
      }
      assert.deepEqual(await listVersions(service, owner, ownerDraft.id), versionsBefore);
      const intruderNow = await loadDraft(service, intruder, intruderDraft.id);
      assert.deepEqual([intruderNow.rev, intruderNow.body], [intruderDraft.rev, intruderDraft.body]);
    });
  }

  test('the list shows only the account own drafts', async () => {
    const response = await service.call('GET', '/api/v1/desk/drafts/?include=trashed', { token: intruder });
    assert.equal(response.status, 200, response.text);
    const ids = response.json.documents.map((d) => d.id);
    assert.ok(!ids.includes(ownerDraft.id), 'the owner draft is listed to the intruder');
    assert.ok(ids.includes(intruderDraft.id));
  });

  test('a clientId used by another account makes a new draft', async () => {
    const response = await service.call('POST', '/api/v1/desk/drafts/', {
      token: intruder,
      json: { clientId: 'client-shared-id', kind: 'poem', contentJson: documentOf('my own') },
    });
    assert.equal(response.status, 201, response.text);
    assert.equal(response.json.created, true);
    assert.notEqual(response.json.document.id, ownerDraft.id);
    assert.equal(response.json.document.body, 'my own');
    assert.equal(response.json.document.ownerId, service.users.intruder.id);
  });

  test('an opId used by another account is a new operation', async () => {
    const { document: mine } = await createDraft(service, owner, { text: 'owner draft two' });
    const opId = newOpId('shared-op');
    const first = await saveDraft(service, owner, mine.id, { baseRev: mine.rev, text: `${ownerText}, again`, opId });
    assert.equal(first.json?.outcome, 'saved', first.text);

    const theirs = await loadDraft(service, intruder, intruderDraft.id);
    const second = await saveDraft(service, intruder, intruderDraft.id, {
      baseRev: theirs.rev,
      text: 'intruder words',
      opId,
    });
    assert.equal(second.status, 200, second.text);
    assert.ok(!second.text.includes('blue tin'), 'the answer carries the owner text');
    assert.equal(second.json.outcome, 'saved');
    assert.equal((await loadDraft(service, intruder, intruderDraft.id)).body, 'intruder words');
  });

  // An id that cannot exist may be refused as not found or as a malformed request.
  const either = ['not_found', 'invalid_request'];
  const missing = [
    { name: 'a draft id that was never given', path: '/api/v1/desk/drafts/2147483647/', codes: ['not_found'] },
    { name: 'a draft id of 0', path: '/api/v1/desk/drafts/0/', codes: either },
    { name: 'a draft id past the id range', path: '/api/v1/desk/drafts/2147483648/', codes: either },
    { name: 'a draft id that is not a number', path: '/api/v1/desk/drafts/abc/', codes: either },
  ];
  for (const { name, path, codes } of missing) {
    test(`${name} is refused on load and save`, async () => {
      for (const [method, json] of [
        ['GET', undefined],
        ['PUT', { opId: newOpId('missing'), baseRev: 0, contentJson: documentOf('x') }],
      ]) {
        const response = await service.call(method, path, { token: owner, json });
        const code = response.json?.error?.code;
        assert.ok(codes.includes(code), `${method} ${path}: ${response.status} ${response.text.slice(0, 200)}`);
        assertRefused(response, code === 'not_found' ? 404 : 400, code);
      }
    });
  }
});
