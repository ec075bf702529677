// Several desks of one writer talking to the service at once: saves on one base never both
// win, no text is lost, creates with one clientId make one draft, and saves on separate
// drafts all go through.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  assertIdentifier,
  createDraft,
  documentOf,
  listVersions,
  loadDraft,
  newOpId,
  saveDraft,
  startService,
  versionDetail,
} from './service-harness.mjs';

const clients = 4;
const rounds = 12;

describe('concurrent desks', () => {
  let service;
  let tokens;
  before(async () => {
    service = await startService({
      users: { ada: { email: 'ada@example.test' }, fay: { email: 'fay@example.test', plan: 'free' } },
    });
    const { email, password } = service.users.ada;
    tokens = [];
    for (let i = 0; i < clients; i++) tokens.push((await service.signIn(email, password)).token);
  });
  after(() => service?.stop());

  test('saves racing on one base: one is saved, every other text is kept as a conflict version', async () => {
    const { document } = await createDraft(service, tokens[0], { text: 'round 0' });
    for (let round = 1; round <= rounds; round++) {
      const { rev } = await loadDraft(service, tokens[0], document.id);
      const texts = tokens.map((_, client) => `round ${round}, written by desk ${client}`);
      const answers = await Promise.all(
        tokens.map((token, client) => saveDraft(service, token, document.id, { baseRev: rev, text: texts[client] })),
      );

      const winners = answers.flatMap((a, client) => (a.status === 200 && a.json.outcome === 'saved' ? [client] : []));
      const outcomes = answers.map((a) => `${a.status} ${a.json?.outcome}`).join(', ');
      assert.equal(winners.length, 1, `round ${round}: ${outcomes}`);
      const winner = winners[0];
      const loaded = await loadDraft(service, tokens[0], document.id);
      assert.deepEqual([loaded.rev, loaded.body], [answers[winner].json.rev, texts[winner]]);

      for (const [client, answer] of answers.entries()) {
        if (client === winner) continue;
        const shown = `round ${round} desk ${client}: ${answer.status} ${answer.text.slice(0, 200)}`;
        assert.equal(answer.status, 409, shown);
        assert.equal(answer.json.preserved, true);
        assert.equal(answer.json.server.body, texts[winner]);
        assertIdentifier(answer.json.conflictVersionId, 'conflictVersionId');
        const kept = await versionDetail(service, tokens[0], document.id, answer.json.conflictVersionId);
        assert.equal(kept.body, texts[client], `round ${round}: desk ${client} text was lost`);
      }
    }
  });

  test('creates racing with one clientId make one draft', async () => {
    const answers = await Promise.all(
      tokens.map((token, client) => createDraftRaw(token, { clientId: 'client-raced-create', text: `desk ${client}` })),
    );
    const made = answers.filter((a) => a.status === 201);
    assert.equal(made.length, 1, answers.map((a) => `${a.status} ${a.text.slice(0, 100)}`).join('; '));
    for (const answer of answers) {
      if (answer === made[0]) continue;
      assert.equal(answer.status, 200, answer.text);
      assert.equal(answer.json.created, false);
      assert.equal(answer.json.document.id, made[0].json.document.id);
    }
    const list = await service.call('GET', '/api/v1/desk/drafts/?include=trashed', { token: tokens[0] });
    const body = made[0].json.document.body;
    assert.equal(list.json.documents.filter((d) => d.id === made[0].json.document.id).length, 1);
    assert.equal((await loadDraft(service, tokens[0], made[0].json.document.id)).body, body);
  });

  function createDraftRaw(token, { clientId, text }) {
    return service.call('POST', '/api/v1/desk/drafts/', {
      token,
      json: { clientId, kind: 'poem', contentJson: documentOf(text) },
    });
  }

  test('desks saving separate drafts at once all get saved', async () => {
    const drafts = [];
    for (const token of tokens) {
      for (let i = 0; i < 2; i++) {
        drafts.push({ token, document: (await createDraft(service, token, { text: 'start' })).document });
      }
    }
    await Promise.all(
      drafts.map(async ({ token, document }, index) => {
        let rev = document.rev;
        for (let step = 1; step <= 5; step++) {
          const text = `draft ${index} step ${step}`;
          const answer = await saveDraft(service, token, document.id, { baseRev: rev, text });
          assert.equal(answer.json?.outcome, 'saved', `${text}: ${answer.status} ${answer.text.slice(0, 200)}`);
          assert.ok(answer.json.rev > rev);
          rev = answer.json.rev;
        }
      }),
    );
    for (const [index, { token, document }] of drafts.entries()) {
      assert.equal((await loadDraft(service, token, document.id)).body, `draft ${index} step 5`);
    }
  });

  test('one save sent twice at once changes the draft once and answers alike', async () => {
    const { document } = await createDraft(service, tokens[0], { text: 'once' });
    const request = { baseRev: document.rev, text: 'once, and only once', opId: newOpId('twice') };
    const answers = await Promise.all(tokens.map((token) => saveDraft(service, token, document.id, request)));
    for (const answer of answers) {
      assert.equal(answer.status, 200, answer.text);
      assert.deepEqual(answer.json, answers[0].json);
    }
    assert.equal(answers[0].json.outcome, 'saved');
    const loaded = await loadDraft(service, tokens[0], document.id);
    assert.deepEqual([loaded.rev, loaded.body], [answers[0].json.rev, 'once, and only once']);
  });

  test('pins racing at the cap never go past it', async () => {
    const { email, password } = service.users.fay;
    const token = (await service.signIn(email, password)).token;
    const { document } = await createDraft(service, token, { text: 'pin 0' });
    const pin = () => service.call('POST', `/api/v1/desk/drafts/${document.id}/versions/`, { token, json: {} });
    let { rev } = document;
    for (let state = 1; state <= 4; state++) {
      const saved = await saveDraft(service, token, document.id, { baseRev: rev, text: `pin ${state}` });
      rev = saved.json.rev;
      assert.equal((await pin()).status, 201);
    }
    const saved = await saveDraft(service, token, document.id, { baseRev: rev, text: 'the last free pin' });
    assert.equal(saved.json?.outcome, 'saved', saved.text);

    const answers = await Promise.all([pin(), pin(), pin(), pin()]);
    for (const answer of answers) {
      assert.ok([201, 403].includes(answer.status), `${answer.status} ${answer.text.slice(0, 200)}`);
    }
    const { versions, capUsed } = await listVersions(service, token, document.id);
    const pinned = versions.filter((v) => v.origin === 'manual').length;
    assert.equal(pinned, 5, `${pinned} pinned versions`);
    assert.equal(capUsed, 5);
  });
});
