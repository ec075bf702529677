// Request bodies as a hostile client sends them. The 2 MiB limit holds on the bytes the
// service reads whatever the framing (a length, chunks); compressed bodies are refused before
// any of them is inflated; framing the service cannot trust is answered at once; and a
// document keeps only what its contract names, within what its text needs.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { gzipSync } from 'node:zlib';
import {
  assertRefused,
  createDraft,
  documentOf,
  listVersions,
  loadDraft,
  newOpId,
  saveDraft,
  startSignedInService,
  versionDetail,
} from './service-harness.mjs';
import { rawRequest, residentBytes, sendChunkedUntilAnswer, servicePid } from './raw-http.mjs';

const mebibyte = 1024 * 1024;

describe('hostile request bodies', () => {
  let service;
  let token;
  let pid;
  before(async () => {
    ({ service, token } = await startSignedInService());
    pid = servicePid(service.dbPath);
  });
  after(() => service?.stop());

  const head = (method, path, headers = {}) =>
    [`${method} ${path} HTTP/1.1`, 'Host: 127.0.0.1', ...Object.entries(headers).map(([k, v]) => `${k}: ${v}`), '', '']
      .join('\r\n');
  const chunkedSave = (draft) =>
    head('PUT', `/api/v1/desk/drafts/${draft.id}/`, {
      Authorization: `Bearer ${token}`,
      'Content-Type': 'application/json',
      'Transfer-Encoding': 'chunked',
    });
  // A save body up to the first character of a string it leaves open: the text, or a member
  // of the top node, which the contract keeps whatever its size.
  const openSave = (draft, opening) =>
    `{"opId":"${newOpId()}","baseRev":${draft.rev},"contentJson":{"type":"doc","content":${opening}`;

  test('a chunked save is read within the limit: one in bounds is saved, 50 MB are refused before all are sent', async () => {
    const { document } = await createDraft(service, token, { text: 'before' });
    const whole = `${openSave(document, '[{"type":"paragraph","content":[{"type":"text","text":"')}chunked text"}]}]}}`;
    const framed = `${whole.length.toString(16)}\r\n${whole}\r\n0\r\n\r\n`;
    const accepted = await rawRequest(service.port, chunkedSave(document), { body: framed });
    assert.equal(accepted.response?.json?.outcome, 'saved', accepted.response?.text);
    const saved = await loadDraft(service, token, document.id);
    assert.equal(saved.body, 'chunked text');

    const memoryBefore = residentBytes(pid);
    const huge = await sendChunkedUntilAnswer(service.port, chunkedSave(saved), {
      prefix: openSave(saved, '[{"type":"paragraph"}],"padding":"'),
      chunk: 'a'.repeat(64 * 1024),
      suffix: '"}}',
      totalBytes: 50 * 1000 * 1000,
    });
    const grown = residentBytes(pid) - memoryBefore;
    assert.ok(huge.response, `no answer after ${huge.sentBytes} bytes`);
    assertRefused(huge.response, 413, 'payload_too_large');
    assert.ok(huge.sentBytes < 50 * 1000 * 1000, 'the whole body was taken before the answer');
    // The body is dropped as it comes, never held whole.
    assert.ok(grown < 24 * mebibyte, `the service grew by ${(grown / mebibyte).toFixed(1)} MiB`);
    assert.deepEqual(await loadDraft(service, token, document.id), saved);
  });

  // 30 MB of text, 30 kB on the wire. Any content coding is refused from its header alone, so
  // the same bytes stand for each.
  const bomb = gzipSync(JSON.stringify({ email: 'ada@example.test', password: 'p'.repeat(30 * 1000 * 1000) }));
  const compressed = [
    { name: 'a gzip save', route: (draft) => ['PUT', `/api/v1/desk/drafts/${draft.id}/`], auth: true, coding: 'gzip' },
    { name: 'a gzip sign-in without a token', route: () => ['POST', '/api/auth/sign-in/email/'], coding: 'gzip' },
    { name: 'a deflate create', route: () => ['POST', '/api/v1/desk/drafts/'], auth: true, coding: 'deflate' },
    { name: 'a brotli sign-in', route: () => ['POST', '/api/auth/sign-in/email/'], coding: 'br' },
  ];
  for (const { name, route, auth, coding } of compressed) {
    test(`${name} answers 415 before inflating anything`, async () => {
      const { document } = await createDraft(service, token, { text: 'kept as it is' });
      const memoryBefore = residentBytes(pid);
      const [method, path] = route(document);
      const { response } = await rawRequest(service.port, head(method, path, {
        ...(auth ? { Authorization: `Bearer ${token}` } : {}),
        'Content-Type': 'application/json',
        'Content-Encoding': coding,
        'Content-Length': bomb.length,
      }), { body: bomb });
      assert.ok(response, 'no answer');
      assertRefused(response, 415, 'invalid_request');
      const grown = residentBytes(pid) - memoryBefore;
      assert.ok(grown < 8 * mebibyte, `the service grew by ${(grown / mebibyte).toFixed(1)} MiB`);
      assert.deepEqual(await loadDraft(service, token, document.id), document);
    });
  }

  // Each is answered from its headers, without waiting for a body that will not come.
  const framing = [
    { name: 'a POST with no body and no length', headers: {}, body: '', status: 400 },
    { name: 'a length of -1', headers: { 'Content-Length': '-1' }, body: '{}', status: 400 },
    {
      name: 'a gzip transfer coding before chunks',
      headers: { 'Transfer-Encoding': 'gzip, chunked' },
      body: '2\r\n{}\r\n',
      status: 400,
    },
    {
      name: 'a length of a petabyte with 1 kB sent',
      headers: { 'Content-Length': '1000000000000000' },
      body: 'x'.repeat(1000),
      status: 413,
    },
    {
      name: 'chunks and a length at once',
      headers: { 'Transfer-Encoding': 'chunked', 'Content-Length': '4' },
      body: '2\r\n{}\r\n',
      status: 400,
    },
    { name: 'two lengths that differ', headers: { 'Content-Length': '2, 3' }, body: '{}', status: 400 },
  ];
  for (const { name, headers, body, status } of framing) {
    test(`${name} is answered ${status} at once`, async () => {
      const { response } = await rawRequest(
        service.port,
        head('POST', '/api/auth/sign-in/email/', { 'Content-Type': 'application/json', ...headers }),
        { body, boundMs: 5000 },
      );
      assert.ok(response, 'no answer within 5 s');
      assertRefused(response, status, status === 413 ? 'payload_too_large' : 'invalid_request');
    });
  }

  test('a document keeps only what its contract names, and its markup stays within what its text needs', async () => {
    const { document } = await createDraft(service, token, { text: 'start' });
    const sent = {
      type: 'doc',
      attrs: { lang: 'en' },
      content: [
        {
          type: 'paragraph',
          id: 'x'.repeat(1000),
          content: [
            {
              type: 'text',
              text: 'kept',
              marks: [{ type: 'bold', attrs: { href: 'y' } }, { type: 'link' }],
              junk: 'j'.repeat(1000),
            },
            { type: 'hardBreak', content: [{ type: 'text', text: 'not read' }] },
          ],
        },
        { type: 'heading', attrs: { level: 2, anchor: 'a' }, content: [{ type: 'text', text: 'Two' }] },
      ],
    };
    const stored = {
      type: 'doc',
      attrs: { lang: 'en' },
      content: [
        { type: 'paragraph', content: [{ type: 'text', text: 'kept', marks: [{ type: 'bold' }] }, { type: 'hardBreak' }] },
        { type: 'heading', attrs: { level: 2 }, content: [{ type: 'text', text: 'Two' }] },
      ],
    };
    const saved = await saveDraft(service, token, document.id, { baseRev: document.rev, contentJson: sent });
    assert.equal(saved.json?.outcome, 'saved', saved.text);
    assert.equal(saved.json.body, 'kept\n\nTwo');
    assert.deepEqual((await loadDraft(service, token, document.id)).contentJson, stored);

    // A stale save keeps the writer's text as a conflict version: that copy is the contract's too.
    const staleSave = { baseRev: document.rev, contentJson: sent, title: 'stale' };
    const stale = await saveDraft(service, token, document.id, staleSave);
    assert.equal(stale.status, 409, stale.text);
    const detail = await versionDetail(service, token, document.id, stale.json.conflictVersionId);
    assert.deepEqual(detail.contentJson, stored);

    // Markup a short text does not need: 40,000 empty paragraphs inside one block.
    const current = await loadDraft(service, token, document.id);
    const emptyParagraphs = Array.from({ length: 40000 }, () => ({ type: 'paragraph' }));
    const padded = { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'short' }, ...emptyParagraphs] }] };
    const create = { clientId: newOpId('client'), kind: 'poem', contentJson: padded };
    for (const [what, request] of [
      ['save', () => saveDraft(service, token, document.id, { baseRev: current.rev, contentJson: padded })],
      ['stale save', () => saveDraft(service, token, document.id, { baseRev: 1, contentJson: padded })],
      ['create', () => service.call('POST', '/api/v1/desk/drafts/', { token, json: create })],
    ]) {
      const response = await request();
      assertRefused(response, 413, 'payload_too_large', { field: 'contentJson' });
      assert.ok(service.isRunning(), `the service stopped on the ${what}`);
    }
    assert.deepEqual(await loadDraft(service, token, document.id), current);
    assert.equal((await listVersions(service, token, document.id)).versions.length, 1);
  });
});
