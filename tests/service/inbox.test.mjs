// The inbox: a page of notifications with strict query parameters, and marking them read
// with one of two strict request forms. A new account has nothing in it.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { assertRefused, startSignedInService } from './service-harness.mjs';

const inbox = '/api/v1/community/inbox/';
const emptyInbox = { items: [], nextBefore: null, unread: { total: 0, updates: 0, readers: 0 } };
const ids = (count) => Array.from({ length: count }, (_, i) => i + 1);

describe('inbox', () => {
  let service;
  let token;
  before(async () => {
    ({ service, token } = await startSignedInService());
  });
  after(() => service?.stop());

  const list = (query) => service.call('GET', `${inbox}${query}`, { token });

  const acceptedQueries = [
    { name: 'no parameters', query: '' },
    { name: 'the updates group', query: '?group=updates' },
    { name: 'the readers group', query: '?group=readers' },
    { name: 'a before id', query: '?before=42' },
    { name: 'the smallest limit', query: '?limit=1' },
    { name: 'the largest limit', query: '?limit=50' },
    { name: 'every parameter', query: '?group=readers&before=42&limit=10' },
  ];
  for (const { name, query } of acceptedQueries) {
    test(`a list with ${name} answers the empty inbox of a new account`, async () => {
      const response = await list(query);
      assert.equal(response.status, 200, response.text);
      assert.deepEqual(response.json, emptyInbox);
    });
  }

  const refusedQueries = [
    { name: 'an unknown group', query: '?group=everyone', field: 'group' },
    { name: 'an empty group', query: '?group=', field: 'group' },
    { name: 'a limit of 0', query: '?limit=0', field: 'limit' },
    { name: 'a limit of 51', query: '?limit=51', field: 'limit' },
    { name: 'a negative limit', query: '?limit=-5', field: 'limit' },
    { name: 'a fractional limit', query: '?limit=2.5', field: 'limit' },
    { name: 'a limit that is a word', query: '?limit=ten', field: 'limit' },
    { name: 'a before of 0', query: '?before=0', field: 'before' },
    { name: 'a before past the id range', query: '?before=2147483648', field: 'before' },
    { name: 'a before that is a word', query: '?before=latest', field: 'before' },
    { name: 'an unknown parameter', query: '?page=2', field: 'page' },
    { name: 'an unknown parameter beside known ones', query: '?group=updates&unread=true', field: 'unread' },
  ];
  for (const { name, query, field } of refusedQueries) {
    test(`a list with ${name} answers 400 invalid_request`, async () => {
      assertRefused(await list(query), 400, 'invalid_request', { field });
    });
  }

  const acceptedMarks = [
    { name: 'one id', json: { ids: [7] } },
    { name: '100 ids', json: { ids: ids(100) } },
    { name: 'all', json: { all: true } },
    { name: 'all of the updates group', json: { all: true, group: 'updates' } },
    { name: 'all of the readers group', json: { all: true, group: 'readers' } },
  ];
  for (const { name, json } of acceptedMarks) {
    test(`marking ${name} read answers ok`, async () => {
      const response = await service.call('POST', inbox, { token, json });
      assert.equal(response.status, 200, response.text);
      assert.deepEqual(response.json, { ok: true });
      assert.deepEqual((await list('')).json, emptyInbox);
    });
  }

  const refusedMarks = [
    { name: 'an empty object', json: {} },
    { name: 'no ids in the list', json: { ids: [] } },
    { name: '101 ids', json: { ids: ids(101) } },
    { name: 'an id of 0', json: { ids: [0] } },
    { name: 'an id in a string', json: { ids: ['7'] } },
    { name: 'a fractional id', json: { ids: [7.5] } },
    { name: 'ids that are not a list', json: { ids: 7 } },
    { name: 'all set to false', json: { all: false } },
    { name: 'all in a string', json: { all: 'true' } },
    { name: 'all with an unknown group', json: { all: true, group: 'everyone' } },
    { name: 'a group without all', json: { group: 'updates' } },
    { name: 'ids together with all', json: { ids: [7], all: true } },
    { name: 'ids with a group', json: { ids: [7], group: 'readers' } },
    { name: 'an unknown member beside ids', json: { ids: [7], read: true } },
    { name: 'an unknown member beside all', json: { all: true, before: 3 } },
    { name: 'a body that is not JSON', raw: '{"all": tru' },
    { name: 'a body that is a JSON array', raw: '[7]' },
  ];
  for (const { name, json, raw } of refusedMarks) {
    test(`marking read with ${name} answers 400 invalid_request`, async () => {
      assertRefused(await service.call('POST', inbox, { token, json, raw }), 400, 'invalid_request');
    });
  }
});
