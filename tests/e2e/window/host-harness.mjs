// Starts the real Kovani host in its own home folder and drives its window over the
// DevTools protocol. The caller runs under a display (xvfb-run).
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, mkdirSync, rmSync } from 'node:fs';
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

/** A fresh home folder for one host, so its store, single-instance socket and keyring are its own. */
export function makeHome() {
  const home = mkdtempSync(join(tmpdir(), 'kovani-home-'));
  const runtime = join(home, 'runtime');
  mkdirSync(runtime, { mode: 0o700 });
  return { home, runtime, remove: () => rmSync(home, { recursive: true, force: true }) };
}

// Each home carries its own keyring: a private session bus with an unlocked Secret Service
// whose keyring file lives in the home, so two hosts are two devices with their own sessions,
// and a host started again on the same home finds its session again.
const keyringPassword = 'kovani-test-keyring';
const keyrings = new Map();
// Buses still up when the test process ends (a host never stopped) go with it; their keyring
// daemons leave with them.
const liveBuses = new Set();
process.once('exit', () => {
  for (const bus of liveBuses) bus.kill('SIGTERM');
});

function keyringEnvironment(home) {
  return {
    ...process.env,
    HOME: home.home,
    XDG_RUNTIME_DIR: home.runtime,
    XDG_DATA_HOME: join(home.home, '.local/share'),
  };
}

/** Resolves with the bus address dbus-daemon prints once it listens. */
function busAddress(bus) {
  return new Promise((resolveAddress, reject) => {
    let printed = '';
    const timer = setTimeout(() => reject(new Error('the session bus did not start')), startBoundMs);
    bus.stdout.setEncoding('utf8').on('data', (chunk) => {
      printed += chunk;
      const end = printed.indexOf('\n');
      if (end < 0) return;
      clearTimeout(timer);
      resolveAddress(printed.slice(0, end).trim());
    });
    bus.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`the session bus exited (${code}) before listening`));
    });
  });
}

/** Runs gnome-keyring-daemon on `address`; it forks and its first process exits once the daemon serves. */
function unlockKeyring(home, address) {
  return new Promise((resolveUnlock, reject) => {
    const daemon = spawn('gnome-keyring-daemon', ['--unlock', '--components=secrets'], {
      env: { ...keyringEnvironment(home), DBUS_SESSION_BUS_ADDRESS: address },
      stdio: ['pipe', 'ignore', 'ignore'],
    });
    const timer = setTimeout(() => reject(new Error('the keyring daemon did not start')), startBoundMs);
    daemon.once('error', (error) => {
      clearTimeout(timer);
      reject(error);
    });
    daemon.once('exit', (code) => {
      clearTimeout(timer);
      if (code === 0) resolveUnlock();
      else reject(new Error(`the keyring daemon exited ${code}`));
    });
    // A daemon that ends before reading the password fails by its exit code, not by the pipe.
    daemon.stdin.on('error', () => {});
    daemon.stdin.end(keyringPassword);
  });
}

async function startKeyring(home) {
  const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], {
    env: keyringEnvironment(home),
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  liveBuses.add(bus);
  bus.once('exit', () => liveBuses.delete(bus));
  const stopBus = async () => {
    if (bus.exitCode === null && bus.signalCode === null) {
      const gone = new Promise((r) => bus.once('exit', r));
      bus.kill('SIGTERM');
      await gone;
    }
    // The keyring daemon leaves with its bus and removes its control socket as it goes; a
    // keyring started next on this home must not meet the old one.
    const control = join(home.runtime, 'keyring/control');
    for (const until = Date.now() + exitBoundMs; existsSync(control) && Date.now() < until;) await sleep(50);
  };
  try {
    const address = await busAddress(bus);
    await unlockKeyring(home, address);
    return { address, stop: stopBus };
  } catch (error) {
    await stopBus();
    throw error;
  }
}

/**
 * The home's keyring, started on first use and shared by whatever runs on that home at the
 * same time (a host and a second launch). `release` stops it once its last user is done.
 */
async function useKeyring(home) {
  let entry = keyrings.get(home.home);
  if (!entry) {
    entry = { users: 0, started: startKeyring(home) };
    keyrings.set(home.home, entry);
  }
  entry.users += 1;
  let released = false;
  const release = async () => {
    if (released) return;
    released = true;
    entry.users -= 1;
    if (entry.users > 0) return;
    keyrings.delete(home.home);
    await (await entry.started).stop();
  };
  try {
    return { address: (await entry.started).address, release };
  } catch (error) {
    keyrings.delete(home.home);
    throw error;
  }
}

function hostEnvironment(home, sessionBus, debugPort) {
  const env = {
    ...process.env,
    HOME: home.home,
    XDG_RUNTIME_DIR: home.runtime,
    XDG_DATA_HOME: join(home.home, '.local/share'),
    XDG_CONFIG_HOME: join(home.home, '.config'),
    QTWEBENGINE_DISABLE_SANDBOX: '1',
    QTWEBENGINE_CHROMIUM_FLAGS: '--disable-gpu --no-first-run',
    DBUS_SESSION_BUS_ADDRESS: sessionBus,
  };
  if (debugPort) env.QTWEBENGINE_REMOTE_DEBUGGING = `127.0.0.1:${debugPort}`;
  else delete env.QTWEBENGINE_REMOTE_DEBUGGING;
  return env;
}

/** Runs a second launch of the host with `args` and resolves with its exit code. */
export async function launchAgain(home, args, timeoutMs = startBoundMs) {
  const keyring = await useKeyring(home);
  try {
    return await new Promise((resolveExit, reject) => {
      const child = spawn(hostBinary, args, { env: hostEnvironment(home, keyring.address), stdio: 'ignore' });
      const timer = setTimeout(() => {
        child.kill('SIGKILL');
        reject(new Error('second launch did not exit'));
      }, timeoutMs);
      child.once('exit', (code) => {
        clearTimeout(timer);
        resolveExit(code);
      });
    });
  } finally {
    await keyring.release();
  }
}

/**
 * Starts the host and connects to its page. `env` adds to (or replaces) the host's
 * environment, for example a PATH whose `xdg-open` stands in for the browser. Resolves with
 * { client, evaluate, pageTargets, stop, home, child }.
 */
export async function startHost({ args = [], home = makeHome(), env = {} } = {}) {
  const port = await freePort();
  const keyring = await useKeyring(home);
  let child;
  try {
    child = spawn(hostBinary, args, {
      env: { ...hostEnvironment(home, keyring.address, port), ...env },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
  } catch (error) {
    await keyring.release();
    throw error;
  }
  let stderr = '';
  child.stderr.on('data', (chunk) => {
    stderr += chunk;
  });
  let exited = false;
  // The keyring goes with the host, however the host ends.
  const keyringReleased = new Promise((resolveRelease) => {
    const ended = () => {
      exited = true;
      resolveRelease(keyring.release());
    };
    child.once('exit', ended);
    // A binary that cannot be started (missing, being relinked) ends the run like an exit.
    child.once('error', ended);
  });

  const pageTargets = async () =>
    (await CDP.List({ host: '127.0.0.1', port })).filter((t) => t.type === 'page');

  let client;
  try {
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
    client = await CDP({ host: '127.0.0.1', port, target });
    await client.Runtime.enable();
    await client.Page.enable();
  } catch (error) {
    // A host that never came up is not left running, nor its keyring.
    await client?.close().catch(() => {});
    if (!exited) child.kill('SIGKILL');
    await keyringReleased;
    throw error;
  }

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
      await Promise.race([keyringReleased, new Promise((r) => (timer = setTimeout(r, exitBoundMs)))]);
      clearTimeout(timer);
      if (!exited) child.kill('SIGKILL');
    }
    await keyringReleased;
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
