// Versions of a draft: pinning with a label, the list and its order, details, the plan's
// cap on pinned versions, and restoring an older state.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  assertDraftRecord,
  assertIdentifier,
  assertRefused,
  assertVersionRecord,
  createDraft,
  documentOf,
  listVersions,
  loadDraft,
  saveDraft,
  startService,
  versionDetail,
} from './service-harness.mjs';

describe('versions', () => {
  let service;
  const tokens = {};
  before(async () => {
    service = await startService({
      users: { pro: { email: 'pro@example.test', plan: 'pro' }, free: { email: 'free@example.test', plan: 'free' } },
    });
    for (const [key, user] of Object.entries(service.users)) {
      tokens[key] = (await service.signIn(user.email, user.password)).token;
    }
  });
  after(() => service?.stop());

  const pin = (token, id, json) => service.call('POST', `/api/v1/desk/drafts/${id}/versions/`, { token, json });

  /** Saves `text` on the draft's current revision, asserting it was saved. */
  async function saveText(token, id, text) {
    const { rev } = await loadDraft(service, token, id);
    const response = await saveDraft(service, token, id, { baseRev: rev, text });
    assert.equal(response.json?.outcome, 'saved', response.text);
    return response.json.rev;
  }

  test('a pin keeps the current text under its label, newest first in the list', async () => {
    const token = tokens.pro;
    const { document } = await createDraft(service, token, { title: 'Pinned', text: 'first state' });

    const first = await pin(token, document.id, { label: 'before the cut' });
    assert.equal(first.status, 201, first.text);
    assert.equal(first.json.created, true);
    assertVersionRecord(first.json.version);
    assert.deepEqual([first.json.version.origin, first.json.version.label], ['manual', 'before the cut']);

    await saveText(token, document.id, 'second state');
    const second = await pin(token, document.id, {});
    assert.equal(second.status, 201, second.text);
    assert.equal(second.json.version.label, null);

    const list = await listVersions(service, token, document.id);
    assert.deepEqual(
      list.versions.map((v) => v.id),
      [second.json.version.id, first.json.version.id],
    );
    list.versions.forEach(assertVersionRecord);
    assert.ok(list.versions[0].versionNumber > list.versions[1].versionNumber, 'newest is not first');
    assert.equal(list.capUsed, 2);
    assert.ok(Number.isInteger(list.lockedCount) && list.lockedCount >= 0);

    const detail = await versionDetail(service, token, document.id, first.json.version.id);
    assertVersionRecord(detail);
    assert.equal(detail.body, 'first state');
    assert.deepEqual(detail.contentJson, documentOf('first state'));
    assert.equal(detail.label, 'before the cut');
    assert.equal((await versionDetail(service, token, document.id, second.json.version.id)).body, 'second state');
  });

  test('a label of 80 characters is kept whole', async () => {
    const { document } = await createDraft(service, tokens.pro, { text: 'label length' });
    const label = 'l'.repeat(80);
    const response = await pin(tokens.pro, document.id, { label });
    assert.equal(response.status, 201, response.text);
    assert.equal(response.json.version.label, label);
  });

  test('the free plan refuses a sixth pinned version of a piece, and only of that piece', async () => {
    const token = tokens.free;
    const { document } = await createDraft(service, token, { text: 'state 0' });
    for (let state = 1; state <= 5; state++) {
      await saveText(token, document.id, `state ${state}`);
      const response = await pin(token, document.id, { label: `pin ${state}` });
      assert.equal(response.status, 201, `pin ${state}: ${response.text}`);
    }
    const rev = await saveText(token, document.id, 'state 6');
    assertRefused(await pin(token, document.id, { label: 'one too many' }), 403, 'capped', { cap: 'manualVersions' });

    const list = await listVersions(service, token, document.id);
    assert.equal(list.versions.filter((v) => v.origin === 'manual').length, 5);
    assert.equal(list.capUsed, 5);
    assert.equal((await loadDraft(service, token, document.id)).rev, rev);

    // The cap is on pins: a conflict still keeps the writer's text.
    const stale = await saveDraft(service, token, document.id, { baseRev: document.rev, text: 'typed elsewhere' });
    assert.equal(stale.status, 409, stale.text);
    assert.equal(stale.json.preserved, true);
    assertIdentifier(stale.json.conflictVersionId, 'conflictVersionId');

    const { document: other } = await createDraft(service, token, { text: 'another piece' });
    const otherPin = await pin(token, other.id, {});
    assert.equal(otherPin.status, 201, otherPin.text);
  });

  test('a restore brings back an older text as a new revision and keeps the replaced one', async () => {
    const token = tokens.pro;
    const { document } = await createDraft(service, token, { title: 'Back', text: 'the old line' });
    const pinned = await pin(token, document.id, { label: 'old' });
    assert.equal(pinned.status, 201, pinned.text);
    const revBefore = await saveText(token, document.id, 'the new line');

    const response = await service.call(
      'POST',
      `/api/v1/desk/drafts/${document.id}/versions/${pinned.json.version.id}/restore/`,
      { token, json: {} },
    );
    assert.equal(response.status, 200, response.text);
    const { document: restored, restoredRev, restoreVersionId, displacedVersionId } = response.json;
    assertDraftRecord(restored);
    assert.equal(restored.body, 'the old line');
    assert.ok(restored.rev > revBefore, `rev ${restored.rev} after ${revBefore}`);
    assert.equal(restoredRev, restored.rev);

    assertIdentifier(restoreVersionId, 'restoreVersionId');
    assertIdentifier(displacedVersionId, 'displacedVersionId');
    const displaced = await versionDetail(service, token, document.id, displacedVersionId);
    assert.deepEqual([displaced.origin, displaced.body], ['displaced', 'the new line']);
    const listedIds = (await listVersions(service, token, document.id)).versions.map((v) => v.id);
    assert.ok(listedIds.includes(restoreVersionId), 'restoreVersionId is not listed');

    const loaded = await loadDraft(service, token, document.id);
    assert.deepEqual([loaded.rev, loaded.body], [restored.rev, 'the old line']);
    assert.deepEqual(loaded.contentJson, documentOf('the old line'));
  });

  test('a version is reached only through its own draft', async () => {
    const token = tokens.pro;
    const { document: owner } = await createDraft(service, token, { text: 'owner text' });
    const { document: stranger } = await createDraft(service, token, { text: 'stranger text' });
    const pinned = await pin(token, owner.id, { label: 'mine' });
    assert.equal(pinned.status, 201, pinned.text);
    const versionId = pinned.json.version.id;

    const detail = await service.call('GET', `/api/v1/desk/drafts/${stranger.id}/versions/${versionId}/`, { token });
    assertRefused(detail, 404, 'not_found');
    assert.ok(!detail.text.includes('owner text'));
    const restore = await service.call('POST', `/api/v1/desk/drafts/${stranger.id}/versions/${versionId}/restore/`, {
      token,
      json: {},
    });
    assertRefused(restore, 404, 'not_found');
    const loaded = await loadDraft(service, token, stranger.id);
    assert.deepEqual([loaded.rev, loaded.body], [stranger.rev, 'stranger text']);
  });

  test('a version that does not exist answers 404 not_found', async () => {
    const { document } = await createDraft(service, tokens.pro, { text: 'no versions' });
    const response = await service.call('GET', `/api/v1/desk/drafts/${document.id}/versions/2147483647/`, {
      token: tokens.pro,
    });
    assertRefused(response, 404, 'not_found');
  });
});
