// Starts the real Kovani host in its own home folder and drives its window over the
// DevTools protocol. The caller runs under a display (xvfb-run).
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import CDP from 'chrome-remote-interface';
import { freePort } from '../../service/service-harness.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
export const hostBinary = process.env.KOVANI_HOST_BINARY ?? join(root, 'build/bin/kovani');
export const interfaceOrigin = 'kovani-ui://app';

// Bounds for the host to start (window up, or a second launch handed over and gone), to exit,
// and for the page to reach a state, on a cold, loaded machine. Only a fault reaches them:
// every wait ends at the event it waits for.
const startBoundMs = 60000;
const exitBoundMs = 30000;
const pageBoundMs = 30000;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** A fresh home folder for one host, so its store and single-instance socket are its own. */
export function makeHome() {
  const home = mkdtempSync(join(tmpdir(), 'kovani-home-'));
  const runtime = join(home, 'runtime');
  mkdirSync(runtime, { mode: 0o700 });
  return { home, runtime, remove: () => rmSync(home, { recursive: true, force: true }) };
}

function hostEnvironment(home, debugPort) {
  const env = {
    ...process.env,
    HOME: home.home,
    XDG_RUNTIME_DIR: home.runtime,
    XDG_DATA_HOME: join(home.home, '.local/share'),
    XDG_CONFIG_HOME: join(home.home, '.config'),
    QTWEBENGINE_DISABLE_SANDBOX: '1',
    QTWEBENGINE_CHROMIUM_FLAGS: '--disable-gpu --no-first-run',
  };
  if (debugPort) env.QTWEBENGINE_REMOTE_DEBUGGING = `127.0.0.1:${debugPort}`;
  else delete env.QTWEBENGINE_REMOTE_DEBUGGING;
  return env;
}

/** Runs a second launch of the host with `args` and resolves with its exit code. */
export function launchAgain(home, args, timeoutMs = startBoundMs) {
  return new Promise((resolveExit, reject) => {
    const child = spawn(hostBinary, args, { env: hostEnvironment(home), stdio: 'ignore' });
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error('second launch did not exit'));
    }, timeoutMs);
    child.once('exit', (code) => {
      clearTimeout(timer);
      resolveExit(code);
    });
  });
}

/**
 * Starts the host and connects to its page. `env` adds to (or replaces) the host's
 * environment, for example a PATH whose `xdg-open` stands in for the browser. Resolves with
 * { client, evaluate, pageTargets, stop, home, child }.
 */
export async function startHost({ args = [], home = makeHome(), env = {} } = {}) {
  const port = await freePort();
  const child = spawn(hostBinary, args, {
    env: { ...hostEnvironment(home, port), ...env },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (chunk) => {
    stderr += chunk;
  });
  let exited = false;
  child.once('exit', () => {
    exited = true;
  });

  const pageTargets = async () =>
    (await CDP.List({ host: '127.0.0.1', port })).filter((t) => t.type === 'page');

  let target;
  const deadline = Date.now() + startBoundMs;
  while (!target) {
    if (exited) throw new Error(`host exited early:\n${stderr.slice(-2000)}`);
    if (Date.now() > deadline) throw new Error(`host window did not appear:\n${stderr.slice(-2000)}`);
    try {
      target = (await pageTargets()).find((t) => t.url.startsWith(interfaceOrigin));
    } catch {
      /* DevTools not listening yet */
    }
    if (!target) await sleep(200);
  }
  const client = await CDP({ host: '127.0.0.1', port, target });
  await client.Runtime.enable();
  await client.Page.enable();

  /** Evaluates an expression (awaiting promises) in the page and returns its value. */
  const evaluate = async (expression) => {
    const { result, exceptionDetails } = await client.Runtime.evaluate({
      expression,
      awaitPromise: true,
      returnByValue: true,
    });
    if (exceptionDetails) {
      throw new Error(`page threw: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
    }
    return result.value;
  };

  /** Waits until `expression` is truthy in the page. */
  const waitFor = async (expression, timeoutMs = pageBoundMs) => {
    const until = Date.now() + timeoutMs;
    for (;;) {
      try {
        if (await evaluate(`Boolean(${expression})`)) return true;
      } catch {
        /* page between loads */
      }
      if (Date.now() > until) throw new Error(`timed out waiting for: ${expression}`);
      await sleep(100);
    }
  };

  /** Calls a host command from the page: {ok, value}. */
  const invoke = (command, args) =>
    evaluate(`window.kovaniHost.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)})
      .then((value) => ({ ok: true, value }), (value) => ({ ok: false, value }))`);

  const stop = async () => {
    await client.close().catch(() => {});
    if (!exited) {
      child.kill('SIGTERM');
      // The bound's timer is cleared once the host is gone, so it never holds the test run open.
      let timer;
      await Promise.race([
        new Promise((r) => child.once('exit', r)),
        new Promise((r) => (timer = setTimeout(r, exitBoundMs))),
      ]);
      clearTimeout(timer);
      if (!exited) child.kill('SIGKILL');
    }
  };

  return { client, evaluate, waitFor, invoke, pageTargets, stop, home, child, isRunning: () => !exited };
}

/** Types into a field the way a writer does, over what it held: focus, select, text input. */
export async function typeInto(host, selector, text) {
  await host.evaluate(`(() => {
    const field = document.querySelector(${JSON.stringify(selector)});
    field.focus();
    field.select();
  })()`);
  await host.client.Input.insertText({ text });
}
