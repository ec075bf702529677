// The host's HTTP client against a server standing in for the service origin
// (http://localhost:3022, the origin this build is made for): streamed bodies, statuses,
// redirects that would leave the origin, and cancelling.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { startHost } from './host-harness.mjs';

const origin = 'http://localhost:3022';

function startOriginServer() {
  const seen = [];
  const server = createServer((request, response) => {
    seen.push({ url: request.url, method: request.method, headers: request.headers });
    let body = '';
    request.on('data', (chunk) => (body += chunk));
    request.on('end', () => {
      seen[seen.length - 1].body = body;
      switch (request.url) {
        case '/stream':
          response.writeHead(200, { 'content-type': 'text/event-stream' });
          response.write('event: delta\ndata: one\n\n');
          setTimeout(() => response.end('event: done\ndata: two\n\n'), 150);
          break;
        case '/missing':
          response.writeHead(404, { 'content-type': 'application/json' });
          response.end('{"error":{"code":"not_found"}}');
          break;
        case '/away':
          response.writeHead(302, { location: 'http://127.0.0.1:9/elsewhere' });
          response.end();
          break;
        case '/hang':
          response.writeHead(200, { 'content-type': 'text/plain' });
          response.write('first');
          break; // never ends: the page cancels it
        default:
          response.writeHead(200, { 'content-type': 'application/json', 'set-cookie': 'tracker=1' });
          response.end(JSON.stringify({ echo: body }));
      }
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', (error) =>
      reject(new Error(`port 3022 is taken (is the local service running?): ${error.message}`)),
    );
    server.listen(3022, 'localhost', () => resolve({ server, seen }));
  });
}

describe('the HTTP client', () => {
  let host;
  let origin3022;
  before(async () => {
    origin3022 = await startOriginServer();
    host = await startHost();
    await host.evaluate(`(() => {
      window.__http = [];
      for (const name of ['http:chunk', 'http:end', 'http:error']) {
        window.kovaniHost.listen(name, (payload) => window.__http.push({ name, ...payload }));
      }
    })()`);
  });
  after(async () => {
    await host?.stop();
    origin3022?.server.closeAllConnections();
    origin3022?.server.close();
  });

  const bodyOf = (requestId) =>
    host.evaluate(`window.__http.filter((e) => e.requestId === ${JSON.stringify(requestId)})
      .map((e) => e.name === 'http:chunk' ? atob(e.data) : '<' + e.name + (e.code ? ':' + e.code : '') + '>').join('')`);

  test('sends the request and streams the body in chunks until its end', async () => {
    const answer = await host.invoke('http.send', {
      requestId: 'stream-0001', method: 'POST', url: `${origin}/stream`,
      headers: [['Content-Type', 'application/json'], ['x-kovani-client', 'native']],
      body: Buffer.from('{"a":1}').toString('base64'),
    });
    assert.equal(answer.ok, true);
    assert.equal(answer.value.status, 200);
    assert.ok(answer.value.headers.some(([name, value]) => name.toLowerCase() === 'content-type' && value === 'text/event-stream'));
    await host.waitFor(`window.__http.some((e) => e.requestId === 'stream-0001' && e.name === 'http:end')`);
    assert.equal(await bodyOf('stream-0001'), 'event: delta\ndata: one\n\nevent: done\ndata: two\n\n<http:end>');
    const request = origin3022.seen.find((r) => r.url === '/stream');
    assert.equal(request.body, '{"a":1}');
    assert.equal(request.headers['x-kovani-client'], 'native');
  });

  test('an error status is an answer with its body, not a failure', async () => {
    const answer = await host.invoke('http.send', { requestId: 'missing-01', method: 'GET', url: `${origin}/missing`, headers: [], body: null });
    assert.equal(answer.value.status, 404);
    await host.waitFor(`window.__http.some((e) => e.requestId === 'missing-01' && e.name === 'http:end')`);
    assert.equal(await bodyOf('missing-01'), '{"error":{"code":"not_found"}}<http:end>');
  });

  test('neither stores nor sends cookies', async () => {
    await host.invoke('http.send', { requestId: 'cookie-001', method: 'GET', url: `${origin}/first`, headers: [], body: null });
    await host.invoke('http.send', { requestId: 'cookie-002', method: 'GET', url: `${origin}/second`, headers: [], body: null });
    await host.waitFor(`window.__http.some((e) => e.requestId === 'cookie-002' && e.name === 'http:end')`);
    assert.equal(origin3022.seen.find((r) => r.url === '/second').headers.cookie, undefined);
  });

  test('a redirect that leaves the service origin is refused', async () => {
    assert.deepEqual(
      await host.invoke('http.send', { requestId: 'redirect-1', method: 'GET', url: `${origin}/away`, headers: [], body: null }),
      { ok: false, value: 'out_of_scope' },
    );
  });

  test('cancelling a body stops it with a cancelled notice', async () => {
    const answer = await host.invoke('http.send', { requestId: 'hang-00001', method: 'GET', url: `${origin}/hang`, headers: [], body: null });
    assert.equal(answer.value.status, 200);
    await host.waitFor(`window.__http.some((e) => e.requestId === 'hang-00001' && e.name === 'http:chunk')`);
    assert.deepEqual(await host.invoke('http.cancel', { requestId: 'hang-00001' }), { ok: true, value: null });
    await host.waitFor(`window.__http.some((e) => e.requestId === 'hang-00001' && e.name === 'http:error')`);
    // Events reach the page in the order the host sends them: once a request sent after the
    // cancel has ended, anything the cancelled one still had to say has arrived too.
    await host.invoke('http.send', { requestId: 'after-0001', method: 'GET', url: `${origin}/after`, headers: [], body: null });
    await host.waitFor(`window.__http.some((e) => e.requestId === 'after-0001' && e.name === 'http:end')`);
    assert.equal(await bodyOf('hang-00001'), 'first<http:error:cancelled>');
  });
});
