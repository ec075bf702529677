// What the service answered before a restart still holds after it: sessions, drafts,
// versions, preferences, and the answers to repeated operations.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  assertRefused,
  createDraft,
  listVersions,
  loadDraft,
  newOpId,
  saveDraft,
  startService,
} from './service-harness.mjs';

describe('a restart of the service', () => {
  let service;
  let token;
  let endedToken;
  let draft;
  let saveRequest;
  let savedAnswer;
  let versionsBefore;
  before(async () => {
    service = await startService({ users: { ada: { email: 'ada@example.test' } } });
    const { email, password } = service.users.ada;
    ({ token } = await service.signIn(email, password));
    ({ token: endedToken } = await service.signIn(email, password));
    assert.equal((await service.call('POST', '/api/auth/sign-out/', { token: endedToken, json: {} })).status, 200);

    const created = await createDraft(service, token, { clientId: 'client-survives', text: 'before the restart' });
    saveRequest = { baseRev: created.document.rev, text: 'saved before the restart', opId: newOpId('survive') };
    savedAnswer = (await saveDraft(service, token, created.document.id, saveRequest)).json;
    assert.equal(savedAnswer?.outcome, 'saved');
    const pinned = await service.call('POST', `/api/v1/desk/drafts/${created.document.id}/versions/`, {
      token,
      json: { label: 'kept over the restart' },
    });
    assert.equal(pinned.status, 201, pinned.text);
    const paper = await service.call('PUT', '/api/v1/desk/preferences/', { token, json: { paper: 'dark' } });
    assert.equal(paper.status, 200, paper.text);

    draft = await loadDraft(service, token, created.document.id);
    versionsBefore = await listVersions(service, token, draft.id);
    await service.restart();
  });
  after(() => service?.stop());

  test('a session keeps working and an ended one stays ended', async () => {
    const account = await service.call('GET', '/api/v1/desk/account/', { token });
    assert.equal(account.status, 200, account.text);
    assertRefused(await service.call('GET', '/api/v1/desk/account/', { token: endedToken }), 401, 'unauthorized');
  });

  test('drafts, versions and preferences are as they were', async () => {
    const loaded = await loadDraft(service, token, draft.id);
    for (const member of ['rev', 'title', 'body', 'contentJson', 'updatedAt']) {
      assert.deepEqual(loaded[member], draft[member], `draft ${member}`);
    }
    assert.deepEqual(await listVersions(service, token, draft.id), versionsBefore);
    const preferences = await service.call('GET', '/api/v1/desk/preferences/', { token });
    assert.equal(preferences.json.paper, 'dark');
  });

  test('repeated operations answer as before the restart', async () => {
    const repeatedSave = await saveDraft(service, token, draft.id, saveRequest);
    assert.equal(repeatedSave.status, 200, repeatedSave.text);
    assert.deepEqual(repeatedSave.json, savedAnswer);

    const repeatedCreate = await service.call('POST', '/api/v1/desk/drafts/', {
      token,
      json: { clientId: 'client-survives', kind: 'poem' },
    });
    assert.equal(repeatedCreate.status, 200, repeatedCreate.text);
    assert.equal(repeatedCreate.json.created, false);
    assert.equal(repeatedCreate.json.document.id, draft.id);
  });

  test('revisions keep growing', async () => {
    const { rev } = await loadDraft(service, token, draft.id);
    const saved = await saveDraft(service, token, draft.id, { baseRev: rev, text: 'saved after the restart' });
    assert.equal(saved.json?.outcome, 'saved', saved.text);
    assert.ok(saved.json.rev > rev);
  });
});
