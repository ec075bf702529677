// The account record (plan, credits, caps, capabilities) and the writer's preferences.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { assertRefused, assertTimestamp, startService } from './service-harness.mjs';

const implementedCapabilities = ['desk_sync_v1', 'account', 'preferences', 'versions_write', 'books', 'native_auth'];

describe('account and preferences', () => {
  let service;
  const tokens = {};
  before(async () => {
    service = await startService({
      users: {
        free: { email: 'free@example.test', plan: 'free' },
        teacher: { email: 'teacher@example.test', plan: 'teacher' },
      },
    });
    for (const [key, user] of Object.entries(service.users)) {
      tokens[key] = (await service.signIn(user.email, user.password)).token;
    }
  });
  after(() => service?.stop());

  const getAccount = async (key) => {
    const response = await service.call('GET', '/api/v1/desk/account/', { token: tokens[key] });
    assert.equal(response.status, 200, response.text);
    return response.json;
  };

  for (const [key, plan] of [['free', 'free'], ['teacher', 'teacher']]) {
    test(`the account of a ${plan} writer has the full record`, async () => {
      const account = await getAccount(key);
      assert.equal(account.plan, plan);

      assert.ok(Number.isInteger(account.credits.remaining) && account.credits.remaining >= 0);
      if (account.credits.resetsAt !== null) assertTimestamp(account.credits.resetsAt, 'credits.resetsAt');
      if (account.credits.plan !== undefined) {
        assert.ok(Number.isInteger(account.credits.plan) && account.credits.plan >= 0);
      }
      for (const cap of ['looseDrafts', 'projects', 'manualVersions']) {
        const value = account.caps[cap];
        assert.ok(value === null || (Number.isInteger(value) && value >= 0), `caps.${cap} is ${value}`);
      }
      for (const name of implementedCapabilities) {
        assert.ok(account.apiCapabilities.includes(name), `apiCapabilities lacks ${name}`);
      }
      for (const name of account.apiCapabilities) {
        assert.ok(typeof name === 'string' && name.length >= 1 && name.length <= 64, `capability ${name}`);
      }
      assertTimestamp(account.serverTime, 'serverTime');
      assert.equal(account.preferences.paper, 'light');
    });
  }

  test('the free plan keeps five pinned versions per piece', async () => {
    assert.equal((await getAccount('free')).caps.manualVersions, 5);
  });

  test('preferences start light and unset', async () => {
    const response = await service.call('GET', '/api/v1/desk/preferences/', { token: tokens.teacher });
    assert.equal(response.status, 200, response.text);
    assert.equal(response.json.paper, 'light');
    assert.equal(response.json.updatedAt, null);
  });

  test('setting preferences keeps what was not sent, and stays with its account', async () => {
    const put = (json) => service.call('PUT', '/api/v1/desk/preferences/', { token: tokens.free, json });

    const paper = await put({ paper: 'sepia' });
    assert.equal(paper.status, 200, paper.text);
    assert.equal(paper.json.paper, 'sepia');
    assertTimestamp(paper.json.updatedAt, 'preferences updatedAt');

    const ask = await put({ askBeforeRun: true });
    assert.equal(ask.status, 200, ask.text);
    assert.deepEqual([ask.json.paper, ask.json.askBeforeRun], ['sepia', true]);

    const read = await service.call('GET', '/api/v1/desk/preferences/', { token: tokens.free });
    assert.deepEqual([read.json.paper, read.json.askBeforeRun], ['sepia', true]);
    assert.equal((await getAccount('free')).preferences.paper, 'sepia');

    const other = await service.call('GET', '/api/v1/desk/preferences/', { token: tokens.teacher });
    assert.equal(other.json.paper, 'light');
  });

  const refusedPreferences = [
    { name: 'an unknown paper', raw: JSON.stringify({ paper: 'blue' }), field: 'paper' },
    { name: 'a paper that is not a string', raw: JSON.stringify({ paper: 1 }), field: 'paper' },
    { name: 'askBeforeRun as a string', raw: JSON.stringify({ askBeforeRun: 'yes' }), field: 'askBeforeRun' },
    { name: 'an unknown member', raw: JSON.stringify({ paper: 'dark', font: 'serif' }), field: 'font' },
    { name: 'a body that is not JSON', raw: '{"paper": "dark"' },
    { name: 'a body that is a JSON array', raw: '["dark"]' },
  ];
  for (const { name, raw, field } of refusedPreferences) {
    test(`preferences with ${name} are refused and nothing changes`, async () => {
      const before = await service.call('GET', '/api/v1/desk/preferences/', { token: tokens.teacher });
      const response = await service.call('PUT', '/api/v1/desk/preferences/', { token: tokens.teacher, raw });
      assertRefused(response, 400, 'invalid_request', field ? { field } : {});
      const afterwards = await service.call('GET', '/api/v1/desk/preferences/', { token: tokens.teacher });
      assert.deepEqual(afterwards.json, before.json);
    });
  }
});
