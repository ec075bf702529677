// Connections that hold on without finishing a request: headers sent one byte at a time, and
// kept-alive connections left idle. They must not starve everyone else, and the service
// must end them in time rather than keep their threads for as long as they like.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startSignedInService } from './service-harness.mjs';
import { awaitResponse, openConnection } from './raw-http.mjs';

const slowCount = 300;
const idleCount = 100;

/** Opens a connection that sends a request head one byte every `everyMs`, never ending it. */
async function slowConnection(port, everyMs) {
  const socket = await openConnection(port);
  const state = { socket, closed: false };
  socket.on('error', () => {});
  socket.once('close', () => (state.closed = true));
  const head = `POST /api/auth/sign-in/email/ HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Filler: ${'f'.repeat(100000)}`;
  let sent = 0;
  state.timer = setInterval(() => {
    if (state.closed || sent >= head.length) return;
    socket.write(head[sent]);
    sent += 1;
  }, everyMs);
  state.end = () => {
    clearInterval(state.timer);
    socket.destroy();
  };
  return state;
}

/** Opens a connection, has one request answered on it, and leaves it open and idle. */
async function idleConnection(port, token) {
  const socket = await openConnection(port);
  const state = { socket, closed: false, end: () => socket.destroy() };
  socket.on('error', () => {});
  const answer = awaitResponse(socket);
  socket.write(`GET /api/v1/desk/account/ HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer ${token}\r\n\r\n`);
  const { response } = await answer;
  assert.equal(response?.status, 200, `an idle connection's request answered ${response?.status}`);
  socket.once('close', () => (state.closed = true));
  return state;
}

/** A request on a new connection; resolves with its answer and the time it took. */
async function freshRequest(port, token) {
  const started = performance.now();
  const socket = await openConnection(port);
  socket.on('error', () => {});
  const answer = awaitResponse(socket, { boundMs: 30000 });
  socket.write(`GET /api/v1/desk/account/ HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer ${token}\r\nConnection: close\r\n\r\n`);
  const { response } = await answer;
  socket.destroy();
  return { response, elapsedMs: performance.now() - started };
}

describe('slow and idle connections', () => {
  let service;
  let token;
  let held = [];
  before(async () => {
    ({ service, token } = await startSignedInService());
  });
  after(async () => {
    for (const connection of held) connection.end();
    await service?.stop();
  });

  test(`a fresh client is answered within a second beside ${slowCount} slow and ${idleCount} idle connections`, async () => {
    // The service is up and answering before the clock starts on anything.
    const warm = await freshRequest(service.port, token);
    assert.equal(warm.response?.status, 200);

    const slow = await Promise.all(Array.from({ length: slowCount }, () => slowConnection(service.port, 200)));
    const idle = await Promise.all(Array.from({ length: idleCount }, () => idleConnection(service.port, token)));
    held = [...slow, ...idle];

    const fresh = await freshRequest(service.port, token);
    const stillOpen = { slow: slow.filter((c) => !c.closed).length, idle: idle.filter((c) => !c.closed).length };
    console.log(`fresh client answered in ${fresh.elapsedMs.toFixed(1)} ms beside ${stillOpen.slow} slow and ${stillOpen.idle} idle connections`);
    assert.equal(fresh.response?.status, 200, 'the fresh client got no answer');
    assert.deepEqual(stillOpen, { slow: slowCount, idle: idleCount }, 'the crowd was not all open when the fresh client came');
    assert.ok(fresh.elapsedMs < 1000, `the fresh client waited ${fresh.elapsedMs.toFixed(1)} ms`);
    for (const connection of held) connection.end();
    held = [];
  });

  test('the service ends a connection whose head never finishes, and one that stays idle', async () => {
    const slow = await slowConnection(service.port, 200);
    const silent = await openConnection(service.port);
    silent.on('error', () => {});
    const idle = await idleConnection(service.port, token);
    held = [slow, idle, { end: () => silent.destroy() }];
    const silentClosed = new Promise((r) => silent.once('close', r));
    const closedBy = (state) =>
      new Promise((resolve) => {
        if (state.closed) resolve();
        else state.socket.once('close', resolve);
      });
    // Generous bound: the service's own limits end them within seconds.
    let timer;
    const bound = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error('a connection was kept for 60 s')), 60000);
    });
    try {
      await Promise.race([Promise.all([closedBy(slow), silentClosed, closedBy(idle)]), bound]);
    } finally {
      clearTimeout(timer);
      for (const connection of held) connection.end();
      held = [];
    }
    // The service still answers a newcomer afterwards.
    assert.equal((await freshRequest(service.port, token)).response?.status, 200);
  });
});
