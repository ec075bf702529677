// The real Kovani service on the origin this build is made for (http://localhost:3022), with
// one account, for end-to-end tests of the desk window.
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import assert from 'node:assert/strict';
import { serverBinary, startService as startServiceOn } from '../../service/service-harness.mjs';
import { typeInto } from './host-harness.mjs';

export const origin = 'http://localhost:3022';
export const email = 'demo@kovani.example';
export const password = 'a long walk, and a poem';

async function ensurePortFree(port) {
  await new Promise((resolvePort, reject) => {
    const probe = createServer();
    probe.once('error', () =>
      reject(new Error(`port ${port} is taken (is the local service running?); these tests run the service there`)),
    );
    probe.listen(port, '127.0.0.1', () => probe.close(resolvePort));
  });
}

/** The process serving `dbPath`: the one service whose command line names that database. */
function servingProcess(dbPath) {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let args;
    try {
      args = readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0');
    } catch {
      continue; // ended while the list was read
    }
    if (args.includes('serve') && args[args.indexOf('--db') + 1] === dbPath) return Number(entry);
  }
  throw new Error(`no service process serves ${dbPath}`);
}

/** The real service on port 3022 with one account, on the plus plan unless `plan` names another. */
export async function startService({ plan = 'plus' } = {}) {
  if (!existsSync(serverBinary)) throw new Error(`${serverBinary} is not built; run make build`);
  await ensurePortFree(3022);
  const service = await startServiceOn({ users: { writer: { email, password, plan } }, port: 3022, origin });
  let held = null;
  return {
    /** The sign-in links the service "mailed": it writes them to an outbox file. */
    mailedLinks: () => service.outboxLines(),
    /** How many requests the service answered on a route, from its request log. */
    answered: (method, route) =>
      service
        .log()
        .split('\n')
        .filter((line) => line.startsWith(`${method} ${route} `)).length,
    /**
     * Pauses the service process: requests sent meanwhile wait, unanswered, until `resume`, so
     * a test can see what the desk shows while a request is on its way.
     */
    hold: () => {
      held ??= servingProcess(service.dbPath);
      process.kill(held, 'SIGSTOP');
    },
    resume: () => {
      if (held !== null) process.kill(held, 'SIGCONT');
    },
    stop: () => {
      // A paused process would only take its stop once resumed.
      if (held !== null && service.isRunning()) process.kill(held, 'SIGCONT');
      return service.stop();
    },
  };
}

/** Signs the account in with plain HTTP: its token and user id. */
export async function serviceSignIn() {
  const response = await fetch(`${origin}/api/auth/sign-in/email/`, {
    method: 'POST',
    headers: { 'content-type': 'application/json', 'x-kovani-client': 'native' },
    body: JSON.stringify({ email, password }),
  });
  assert.equal(response.status, 200);
  return { token: response.headers.get('set-auth-token'), userId: (await response.json()).user.id };
}

/** Fills in and submits the desk's sign-in page as the writer would. */
export async function signInOnPage(host, withPassword = password) {
  await host.waitFor('document.querySelector("[data-route=sign-in] input[name=email]")');
  await typeInto(host, 'input[name=email]', email);
  await typeInto(host, 'input[name=password]', withPassword);
  await host.evaluate('document.querySelector(".signin__submit").click()');
}
