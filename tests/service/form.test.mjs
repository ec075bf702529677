// The verse form chosen for a piece: one slug of a closed list, or null for free verse. The
// body is strict, only the owner may choose, and the choice is stored on the draft without
// touching its text, revision or edited time.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { assertRefused, createDraft, loadDraft, startService } from './service-harness.mjs';

const formSlugs = [
  'sonnet-shakespearean', 'sonnet-petrarchan', 'villanelle', 'sestina', 'ghazal', 'haiku', 'limerick', 'blank-verse',
];

describe('form choice', () => {
  let service;
  const tokens = {};
  before(async () => {
    service = await startService({ users: { ada: { email: 'ada@example.test' }, bea: { email: 'bea@example.test' } } });
    for (const key of ['ada', 'bea']) {
      tokens[key] = (await service.signIn(service.users[key].email, service.users[key].password)).token;
    }
  });
  after(() => service?.stop());

  const formPath = (id) => `/api/v1/desk/drafts/${id}/form/`;
  const setForm = (id, options) => service.call('PUT', formPath(id), options);

  // Each case starts from a new poem of ada's whose form is `from`; `by` sends the request
  // (ada, bea or nobody) to ada's poem, or to an id that was never given when `missing`.
  const refusedSlug = [400, 'invalid_request', 'formSlug'];
  const notFound = [404, 'not_found'];
  const cases = [
    ...formSlugs.map((slug) => ({ name: `the slug ${slug}`, from: null, json: { formSlug: slug }, stored: slug })),
    { name: 'another slug over a chosen one', from: 'haiku', json: { formSlug: 'ghazal' }, stored: 'ghazal' },
    { name: 'the same slug again', from: 'sestina', json: { formSlug: 'sestina' }, stored: 'sestina' },
    { name: 'null for free verse', from: 'sonnet-petrarchan', json: { formSlug: null }, stored: null },
    { name: 'an unknown slug', from: 'haiku', json: { formSlug: 'sonnet' }, refused: refusedSlug },
    { name: 'a slug in capitals', from: null, json: { formSlug: 'Haiku' }, refused: refusedSlug },
    { name: 'a slug that is a number', from: null, json: { formSlug: 3 }, refused: refusedSlug },
    {
      name: 'an extra member',
      from: 'limerick',
      json: { formSlug: 'haiku', name: 'Haiku' },
      refused: [400, 'invalid_request', 'name'],
    },
    { name: 'no formSlug', from: 'limerick', json: {}, refused: refusedSlug },
    { name: 'text that is not JSON', from: null, raw: '{"formSlug": ', refused: [400, 'invalid_request'] },
    { name: "another account's draft", from: 'haiku', by: 'bea', json: { formSlug: null }, refused: notFound },
    { name: 'an id never given', from: null, missing: true, json: { formSlug: 'haiku' }, refused: notFound },
    { name: 'no session token', from: 'haiku', by: null, json: { formSlug: 'ghazal' }, refused: [401, 'unauthorized'] },
  ];

  for (const { name, from, by = 'ada', missing = false, json, raw, stored, refused } of cases) {
    test(`${name} ${refused ? `is refused with ${refused[0]} ${refused[1]}` : `stores ${stored}`}`, async () => {
      const { document } = await createDraft(service, tokens.ada, { title: 'Form', text: 'the tide comes in' });
      if (from !== null) {
        const chosen = await setForm(document.id, { token: tokens.ada, json: { formSlug: from } });
        assert.equal(chosen.status, 200, chosen.text);
      }
      const before = await loadDraft(service, tokens.ada, document.id);
      assert.equal(before.formSlug, from);

      const response = await setForm(missing ? 2147483647 : document.id, {
        token: by === null ? undefined : tokens[by],
        json,
        raw,
      });
      if (refused) {
        const [status, code, field] = refused;
        assertRefused(response, status, code, field === undefined ? {} : { field });
        assert.ok(!response.text.includes('the tide'), 'the refusal carries the piece text');
      } else {
        assert.equal(response.status, 200, response.text);
        assert.deepEqual(response.json, { formSlug: stored });
      }

      const after = await loadDraft(service, tokens.ada, document.id);
      assert.equal(after.formSlug, refused ? from : stored);
      for (const member of ['rev', 'updatedAt', 'title', 'body', 'contentJson']) {
        assert.deepEqual(after[member], before[member], `${member} changed`);
      }
    });
  }
});
