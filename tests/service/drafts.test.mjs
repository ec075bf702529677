// Drafts: create (idempotent by clientId), list, load, save with its three outcomes, repeated
// operations, resolve, archive, titles, the text form and the piece limits.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  assertDraftRecord,
  assertIdentifier,
  assertRefused,
  assertTimestamp,
  assertVersionRecord,
  createDraft,
  documentOf,
  listVersions,
  loadDraft,
  newOpId,
  saveDraft,
  startService,
  versionDetail,
} from './service-harness.mjs';

describe('drafts', () => {
  let service;
  let token;
  let ada;
  before(async () => {
    service = await startService({ users: { ada: { email: 'ada@example.test' } } });
    ada = service.users.ada;
    ({ token } = await service.signIn(ada.email, ada.password));
  });
  after(() => service?.stop());

  const listDrafts = async () => {
    const response = await service.call('GET', '/api/v1/desk/drafts/?include=trashed', { token });
    assert.equal(response.status, 200, response.text);
    return response.json;
  };

  test('a create answers 201 with the new draft record', async () => {
    const contentJson = documentOf('salt on the sill\n\nand the gulls');
    const response = await service.call('POST', '/api/v1/desk/drafts/', {
      token,
      json: { clientId: 'client-create-1', kind: 'poem', title: 'Harbour', contentJson },
    });
    assert.equal(response.status, 201, response.text);
    const { document, created, createdRev } = response.json;
    assert.equal(created, true);
    assertDraftRecord(document, { ownerId: ada.id });
    assert.equal(createdRev, document.rev);
    assert.deepEqual(
      [document.kind, document.title, document.body, document.projectId, document.archivedAt],
      ['poem', 'Harbour', 'salt on the sill\n\nand the gulls', null, null],
    );
    assert.deepEqual(document.contentJson, contentJson);
    const loaded = await loadDraft(service, token, document.id);
    for (const member of ['id', 'ownerId', 'kind', 'title', 'rev', 'contentJson', 'body', 'createdAt', 'updatedAt']) {
      assert.deepEqual(loaded[member], document[member], `loaded ${member}`);
    }
  });

  test('a create repeated with its clientId answers the existing draft unchanged', async () => {
    const first = await createDraft(service, token, { clientId: 'client-twice-1', title: 'First', text: 'one' });
    const repeat = await service.call('POST', '/api/v1/desk/drafts/', {
      token,
      json: { clientId: 'client-twice-1', kind: 'story', title: 'Second', contentJson: documentOf('two') },
    });
    assert.equal(repeat.status, 200, repeat.text);
    assert.equal(repeat.json.created, false);
    assert.deepEqual(repeat.json.document, first.document);
    assert.equal(repeat.json.createdRev, first.createdRev);
    const listed = (await listDrafts()).documents.filter((d) => d.id === first.document.id);
    assert.equal(listed.length, 1);
  });

  test('a create without a document gives an empty piece', async () => {
    const { document } = await createDraft(service, token, { kind: 'story' });
    assert.equal(document.kind, 'story');
    assert.equal(document.body, '');
    assert.equal(document.title, 'Untitled draft');
  });

  const titles = [
    { name: 'no title', title: undefined, stored: 'Untitled draft' },
    { name: 'an empty title', title: '', stored: 'Untitled draft' },
    { name: 'a title of spaces', title: '   ', stored: 'Untitled draft' },
    { name: 'a padded title', title: '  Ode to salt \t', stored: 'Ode to salt' },
    { name: 'a 200-character title with a leading space', title: ` ${'b'.repeat(199)}`, stored: 'b'.repeat(199) },
    { name: 'a title of 200 characters', title: 'c'.repeat(200), stored: 'c'.repeat(200) },
  ];
  for (const { name, title, stored } of titles) {
    test(`${name} is stored as ${JSON.stringify(stored.slice(0, 20))}`, async () => {
      const { document } = await createDraft(service, token, { title, text: 'x' });
      assert.equal(document.title, stored);
      const saved = await saveDraft(service, token, document.id, { baseRev: document.rev, text: 'y', title });
      assert.equal(saved.status, 200, saved.text);
      assert.equal((await loadDraft(service, token, document.id)).title, stored);
    });
  }

  test('the list holds summaries of the drafts and the service time', async () => {
    const { document } = await createDraft(service, token, { title: 'Listed', text: 'listed text' });
    const list = await listDrafts();
    assertTimestamp(list.serverTime, 'serverTime');
    if (list.purged !== undefined) assert.ok(Array.isArray(list.purged));
    const row = list.documents.find((d) => d.id === document.id);
    assert.ok(row, 'the new draft is not listed');
    for (const member of ['id', 'kind', 'title', 'rev', 'projectId', 'archivedAt', 'createdAt', 'updatedAt']) {
      assert.deepEqual(row[member], document[member], `summary ${member}`);
    }
  });

  test('a save on the current revision is saved; the same content again is a noop', async () => {
    const { document } = await createDraft(service, token, { title: 'Tide', text: 'low tide' });
    const saved = await saveDraft(service, token, document.id, { baseRev: document.rev, text: 'high tide\nat noon' });
    assert.equal(saved.status, 200, saved.text);
    assert.equal(saved.json.outcome, 'saved');
    assert.ok(saved.json.rev > document.rev, `rev ${saved.json.rev} after ${document.rev}`);
    assert.equal(saved.json.body, 'high tide\nat noon');

    const loaded = await loadDraft(service, token, document.id);
    assert.equal(loaded.rev, saved.json.rev);
    assert.equal(loaded.body, 'high tide\nat noon');
    assert.deepEqual(loaded.contentJson, documentOf('high tide\nat noon'));
    assert.equal(loaded.title, 'Tide');
    assert.ok(Date.parse(loaded.updatedAt) >= Date.parse(document.updatedAt));

    for (const baseRev of [saved.json.rev, document.rev]) {
      const again = await saveDraft(service, token, document.id, {
        baseRev,
        text: 'high tide\nat noon',
        title: 'Tide',
      });
      assert.equal(again.status, 200, again.text);
      assert.equal(again.json.outcome, 'noop', `same content on base ${baseRev}`);
      assert.equal(again.json.rev, saved.json.rev);
    }
    assert.equal((await loadDraft(service, token, document.id)).rev, saved.json.rev);
  });

  test('a new title alone is a change', async () => {
    const { document } = await createDraft(service, token, { title: 'Old name', text: 'same words' });
    const saved = await saveDraft(service, token, document.id, {
      baseRev: document.rev,
      text: 'same words',
      title: 'New name',
    });
    assert.equal(saved.json.outcome, 'saved', saved.text);
    assert.ok(saved.json.rev > document.rev);
    assert.equal((await loadDraft(service, token, document.id)).title, 'New name');
  });

  test('a save on a stale revision conflicts and keeps the writer text as a version', async () => {
    const { document } = await createDraft(service, token, { title: 'Fork', text: 'the road' });
    const first = await saveDraft(service, token, document.id, { baseRev: document.rev, text: 'the left road' });
    assert.equal(first.json.outcome, 'saved', first.text);

    const stale = await saveDraft(service, token, document.id, { baseRev: document.rev, text: 'the right road' });
    assert.equal(stale.status, 409, stale.text);
    assert.equal(stale.json.outcome, 'conflict');
    assert.equal(stale.json.preserved, true);
    assertDraftRecord(stale.json.server, { ownerId: ada.id });
    assert.deepEqual([stale.json.server.rev, stale.json.server.body], [first.json.rev, 'the left road']);
    assertIdentifier(stale.json.conflictVersionId, 'conflictVersionId');

    const loaded = await loadDraft(service, token, document.id);
    assert.deepEqual([loaded.rev, loaded.body], [first.json.rev, 'the left road']);

    const { versions } = await listVersions(service, token, document.id);
    const kept = versions.find((v) => v.id === stale.json.conflictVersionId);
    assert.ok(kept, 'the conflict version is not listed');
    assertVersionRecord(kept);
    assert.equal(kept.origin, 'conflict');
    const detail = await versionDetail(service, token, document.id, kept.id);
    assert.equal(detail.body, 'the right road');
    assert.deepEqual(detail.contentJson, documentOf('the right road'));
  });

  test('a repeated save operation answers as the first time and changes nothing more', async () => {
    const { document } = await createDraft(service, token, { text: 'draft one' });
    const request = { baseRev: document.rev, text: 'draft two', opId: newOpId('repeat') };
    const first = await saveDraft(service, token, document.id, request);
    assert.equal(first.json.outcome, 'saved', first.text);

    const repeated = await saveDraft(service, token, document.id, request);
    assert.equal(repeated.status, 200, repeated.text);
    assert.deepEqual(repeated.json, first.json);
    assert.equal((await loadDraft(service, token, document.id)).rev, first.json.rev);

    const later = await saveDraft(service, token, document.id, { baseRev: first.json.rev, text: 'draft three' });
    assert.equal(later.json.outcome, 'saved', later.text);
    const late = await saveDraft(service, token, document.id, request);
    assert.equal(late.status, 200, late.text);
    assert.deepEqual(late.json, first.json);
    const loaded = await loadDraft(service, token, document.id);
    assert.deepEqual([loaded.rev, loaded.body], [later.json.rev, 'draft three']);
  });

  test('a repeated conflicting save keeps one conflict version', async () => {
    const { document } = await createDraft(service, token, { text: 'base' });
    const moved = await saveDraft(service, token, document.id, { baseRev: document.rev, text: 'moved on' });
    assert.equal(moved.json.outcome, 'saved', moved.text);
    const request = { baseRev: document.rev, text: 'typed offline', opId: newOpId('conflict') };
    const first = await saveDraft(service, token, document.id, request);
    assert.equal(first.status, 409, first.text);
    const repeated = await saveDraft(service, token, document.id, request);
    assert.equal(repeated.status, 409, repeated.text);
    assert.equal(repeated.json.conflictVersionId, first.json.conflictVersionId);
    const conflicts = (await listVersions(service, token, document.id)).versions.filter((v) => v.origin === 'conflict');
    assert.equal(conflicts.length, 1);
    assert.equal((await loadDraft(service, token, document.id)).rev, moved.json.rev);
  });

  test('keep_mine puts the writer text on top and keeps the server text as displaced', async () => {
    const { document } = await createDraft(service, token, { title: 'Both', text: 'original' });
    const theirs = await saveDraft(service, token, document.id, { baseRev: document.rev, text: 'from the laptop' });
    const conflict = await saveDraft(service, token, document.id, { baseRev: document.rev, text: 'from the desk' });
    assert.equal(conflict.status, 409, conflict.text);

    const request = {
      choice: 'keep_mine',
      opId: newOpId('resolve'),
      contentJson: documentOf('from the desk'),
      title: 'Mine',
    };
    const resolve = () => service.call('POST', `/api/v1/desk/drafts/${document.id}/resolve/`, { token, json: request });
    const resolved = await resolve();
    assert.equal(resolved.status, 200, resolved.text);
    assertDraftRecord(resolved.json.document, { ownerId: ada.id });
    assert.deepEqual([resolved.json.document.body, resolved.json.document.title], ['from the desk', 'Mine']);
    assert.ok(resolved.json.appliedRev > theirs.json.rev);
    assert.equal(resolved.json.appliedRev, resolved.json.document.rev);

    assertIdentifier(resolved.json.displacedVersionId, 'displacedVersionId');
    const displaced = await versionDetail(service, token, document.id, resolved.json.displacedVersionId);
    assert.equal(displaced.origin, 'displaced');
    assert.equal(displaced.body, 'from the laptop');

    const repeated = await resolve();
    assert.equal(repeated.status, 200, repeated.text);
    assert.equal(repeated.json.appliedRev, resolved.json.appliedRev);
    const loaded = await loadDraft(service, token, document.id);
    assert.deepEqual([loaded.rev, loaded.body], [resolved.json.appliedRev, 'from the desk']);
    const { versions } = await listVersions(service, token, document.id);
    assert.equal(versions.filter((v) => v.origin === 'displaced').length, 1);
  });

  test('archive sets the piece aside and back without a new revision', async () => {
    const { document } = await createDraft(service, token, { text: 'aside' });
    const archive = (archived) =>
      service.call('POST', `/api/v1/desk/drafts/${document.id}/archive/`, { token, json: { archived } });

    const aside = await archive(true);
    assert.equal(aside.status, 200, aside.text);
    assertTimestamp(aside.json.document.archivedAt, 'archivedAt');
    assert.deepEqual([aside.json.document.rev, aside.json.document.body], [document.rev, 'aside']);
    const row = (await listDrafts()).documents.find((d) => d.id === document.id);
    assert.equal(row.archivedAt, aside.json.document.archivedAt);

    const back = await archive(false);
    assert.equal(back.status, 200, back.text);
    assert.equal(back.json.document.archivedAt, null);
    assert.equal(back.json.document.rev, document.rev);
    assert.equal((await loadDraft(service, token, document.id)).archivedAt, null);
  });

  const textForms = [
    {
      name: 'marks and a hard break',
      kind: 'poem',
      contentJson: {
        type: 'doc',
        content: [
          {
            type: 'paragraph',
            content: [
              { type: 'text', text: 'bold', marks: [{ type: 'bold' }] },
              { type: 'hardBreak' },
              { type: 'text', text: 'and plain' },
            ],
          },
        ],
      },
      body: 'bold\nand plain',
    },
    {
      name: 'empty paragraphs',
      kind: 'poem',
      contentJson: documentOf('a\n\n\nb'),
      body: 'a\n\n\nb',
    },
    {
      name: 'a heading and a scene break',
      kind: 'story',
      contentJson: {
        type: 'doc',
        content: [
          { type: 'heading', attrs: { level: 2 }, content: [{ type: 'text', text: 'One' }] },
          { type: 'paragraph', content: [{ type: 'text', text: 'It rained.' }] },
          { type: 'sceneBreak' },
          { type: 'paragraph', content: [{ type: 'text', text: 'It stopped.' }] },
        ],
      },
      body: 'One\nIt rained.\n* * *\nIt stopped.',
    },
    {
      name: 'characters outside the basic plane and a carriage return',
      kind: 'poem',
      contentJson: documentOf('moon 🌙 é\rstill one line'),
      body: 'moon 🌙 é\rstill one line',
    },
    {
      name: 'an extra member on the top node',
      kind: 'poem',
      contentJson: { ...documentOf('kept'), attrs: { lang: 'en' } },
      body: 'kept',
    },
  ];
  for (const { name, kind, contentJson, body } of textForms) {
    test(`the body of a document with ${name} is its text form`, async () => {
      const { document } = await createDraft(service, token, { kind, text: 'before' });
      const saved = await saveDraft(service, token, document.id, { baseRev: document.rev, contentJson });
      assert.equal(saved.status, 200, saved.text);
      assert.equal(saved.json.body, body);
      const loaded = await loadDraft(service, token, document.id);
      assert.equal(loaded.body, body);
      assert.deepEqual(loaded.contentJson, contentJson);
    });
  }

  // Lengths are UTF-16 code units of the text form, line boundaries included.
  const lines = (...lengths) => lengths.map((length) => 'a'.repeat(length)).join('\n');
  const lengths = [
    { name: '20000 characters of a poem', kind: 'poem', text: 'a'.repeat(20000), fits: true },
    { name: '20001 characters of a poem', kind: 'poem', text: 'a'.repeat(20001), fits: false },
    { name: 'two poem lines of 20000 with their boundary', kind: 'poem', text: lines(9999, 10000), fits: true },
    { name: 'two poem lines of 20001 with their boundary', kind: 'poem', text: lines(10000, 10000), fits: false },
    { name: '10000 moons in a poem (20000 units)', kind: 'poem', text: '🌙'.repeat(10000), fits: true },
    { name: '10000 moons and a letter in a poem', kind: 'poem', text: `${'🌙'.repeat(10000)}a`, fits: false },
    { name: '20000 accented letters in a poem', kind: 'poem', text: 'é'.repeat(20000), fits: true },
    { name: '60000 characters of a story', kind: 'story', text: 's'.repeat(60000), fits: true },
    { name: '60001 characters of a story', kind: 'story', text: 's'.repeat(60001), fits: false },
  ];
  for (const { name, kind, text, fits } of lengths) {
    test(`a save of ${name} is ${fits ? 'saved' : 'refused as too large'}`, async () => {
      const { document } = await createDraft(service, token, { kind, text: 'short' });
      const response = await saveDraft(service, token, document.id, { baseRev: document.rev, text });
      const loaded = await loadDraft(service, token, document.id);
      if (fits) {
        assert.equal(response.json?.outcome, 'saved', `${response.status}: ${response.text.slice(0, 200)}`);
        assert.equal(loaded.body, text);
      } else {
        assertRefused(response, 413, 'payload_too_large');
        assert.deepEqual([loaded.rev, loaded.body], [document.rev, 'short']);
      }
    });
  }

  test('a create over the piece limit is refused and makes no draft', async () => {
    const before = (await listDrafts()).documents.length;
    const response = await service.call('POST', '/api/v1/desk/drafts/', {
      token,
      json: { clientId: 'client-too-long', kind: 'poem', contentJson: documentOf('p'.repeat(20001)) },
    });
    assertRefused(response, 413, 'payload_too_large');
    assert.equal((await listDrafts()).documents.length, before);
  });
});
