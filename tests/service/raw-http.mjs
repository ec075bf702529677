// HTTP at the byte level for the hostile-client tests: requests framed as a client chooses
// (wrong lengths, odd codings, bodies sent slowly or without end), and the service's memory
// as the kernel reports it. Every wait here has a generous bound, reached only on a fault.
import { readFileSync, readdirSync } from 'node:fs';
import { connect } from 'node:net';

/**
 * Parses the first HTTP response in `buffer`; answers undefined until the head and the body
 * its Content-Length names have arrived.
 */
export function parseResponse(buffer) {
  const headEnd = buffer.indexOf('\r\n\r\n');
  if (headEnd < 0) return undefined;
  const [statusLine, ...lines] = buffer.subarray(0, headEnd).toString('latin1').split('\r\n');
  const status = Number(statusLine.split(' ')[1]);
  const headers = {};
  for (const line of lines) {
    const colon = line.indexOf(':');
    const name = line.slice(0, colon).trim().toLowerCase();
    headers[name] = headers[name] === undefined ? line.slice(colon + 1).trim() : `${headers[name]}, ${line.slice(colon + 1).trim()}`;
  }
  const length = Number(headers['content-length'] ?? 0);
  const body = buffer.subarray(headEnd + 4, headEnd + 4 + length);
  if (body.length < length) return undefined;
  let json;
  try {
    json = JSON.parse(body.toString('utf8'));
  } catch {
    json = undefined;
  }
  return { status, headers, text: body.toString('utf8'), json };
}

/** Opens a connection to the service; resolves once connected. */
export function openConnection(port) {
  return new Promise((resolve, reject) => {
    const socket = connect({ host: '127.0.0.1', port });
    socket.once('connect', () => resolve(socket));
    socket.once('error', reject);
  });
}

/**
 * Follows `socket` until a whole response has arrived or the connection ends. Resolves with
 * { response (or undefined), closed (the service ended the connection), elapsedMs } from the
 * call; `boundMs` ends the wait on a fault.
 */
export function awaitResponse(socket, { boundMs = 30000 } = {}) {
  const started = performance.now();
  return new Promise((resolve) => {
    let received = Buffer.alloc(0);
    let settled = false;
    const finish = (closed) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      socket.off('data', onData);
      resolve({ response: parseResponse(received), closed, elapsedMs: performance.now() - started });
    };
    const onData = (chunk) => {
      received = Buffer.concat([received, chunk]);
      if (parseResponse(received)) finish(false);
    };
    const timer = setTimeout(() => finish(false), boundMs);
    socket.on('data', onData);
    socket.once('end', () => finish(true));
    socket.once('close', () => finish(true));
    // A reset after the answer is the service ending a connection it will not read on.
    socket.once('error', () => finish(true));
  });
}

/**
 * Sends `head` (and `body`, if any) as they are on a new connection and waits for the answer.
 * Resolves with { response, closed, elapsedMs } (see awaitResponse).
 */
export async function rawRequest(port, head, { body, boundMs } = {}) {
  const socket = await openConnection(port);
  socket.on('error', () => {});
  const answer = awaitResponse(socket, { boundMs });
  socket.write(head);
  if (body !== undefined) socket.write(body);
  const result = await answer;
  socket.destroy();
  return result;
}

/**
 * Sends a chunked body of `totalBytes` (`prefix`, then copies of `chunk`, then `suffix`) as
 * fast as the service takes it, stopping as soon as an answer arrives. Resolves with
 * { response, sentBytes }.
 */
export async function sendChunkedUntilAnswer(port, head, { prefix = '', chunk, suffix = '', totalBytes, boundMs = 60000 }) {
  const socket = await openConnection(port);
  socket.on('error', () => {});
  const answer = awaitResponse(socket, { boundMs });
  let answered = false;
  answer.then(() => (answered = true));
  socket.write(head);
  const frame = (data) => Buffer.concat([Buffer.from(`${data.length.toString(16)}\r\n`), data, Buffer.from('\r\n')]);
  let sentBytes = 0;
  const first = Buffer.from(prefix);
  socket.write(frame(first));
  sentBytes += first.length;
  const piece = Buffer.from(chunk);
  while (!answered && !socket.destroyed && sentBytes < totalBytes) {
    const flowing = socket.write(frame(piece));
    sentBytes += piece.length;
    // Wait for the kernel to take more, or for the answer, whichever comes first; either way
    // let the answer be read as soon as it comes.
    if (!flowing) await Promise.race([new Promise((r) => socket.once('drain', r)), answer]);
    else await new Promise((r) => setImmediate(r));
  }
  if (!answered && !socket.destroyed) {
    if (suffix !== '') socket.write(frame(Buffer.from(suffix)));
    socket.write('0\r\n\r\n');
  }
  const { response } = await answer;
  socket.destroy();
  return { response, sentBytes };
}

/** The process id of the service serving `dbPath`, found by its command line. */
export function servicePid(dbPath) {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let commandLine;
    try {
      commandLine = readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0');
    } catch {
      continue;
    }
    if (commandLine.includes('serve') && commandLine.includes(dbPath)) return Number(entry);
  }
  throw new Error(`no service process serves ${dbPath}`);
}

/** The resident memory of process `pid` in bytes (VmRSS). */
export function residentBytes(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const kib = Number(/^VmRSS:\s+(\d+) kB$/m.exec(status)?.[1]);
  if (!Number.isFinite(kib)) throw new Error(`no VmRSS for process ${pid}`);
  return kib * 1024;
}
