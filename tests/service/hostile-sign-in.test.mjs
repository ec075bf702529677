// Sign-in guesses sent all at once. Each attempt is counted before its password is checked,
// so a burst of any size gets no more checks than the limit allows: 5 per email and 30 per
// client address. Each case runs its own service so that counts do not spill over.
import { afterEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { assertRefused, startService } from './service-harness.mjs';

const burst = 50;
const checksAllowedPerEmail = 5;
const checksAllowedPerAddress = 30;

function signInAttempt(service, email, password) {
  return service.call('POST', '/api/auth/sign-in/email/', { json: { email, password } });
}

/** Sends all attempts at once; answers how many were checked (401) and how many refused (429). */
async function sendBurst(service, attempts) {
  const answers = await Promise.all(attempts.map(({ email, password }) => signInAttempt(service, email, password)));
  for (const answer of answers) {
    assert.ok([401, 429].includes(answer.status), `a guess answered ${answer.status} ${answer.text.slice(0, 200)}`);
    if (answer.status === 429) assertRefused(answer, 429, 'rate_limited');
    assert.equal(answer.headers.get('set-auth-token'), null, 'a guess signed in');
  }
  return {
    checked: answers.filter((a) => a.status === 401).length,
    refused: answers.filter((a) => a.status === 429).length,
  };
}

describe('sign-in bursts', () => {
  let service;
  afterEach(() => service?.stop());

  test(`${burst} wrong passwords for one email at once get at most ${checksAllowedPerEmail} checks, and then the right one is refused too`, async () => {
    service = await startService({
      users: { target: { email: 'target@example.test' }, bystander: { email: 'bystander@example.test' } },
    });
    const { target, bystander } = service.users;
    const guesses = Array.from({ length: burst }, (_, i) => ({ email: target.email, password: `wrong-${i}` }));
    const { checked, refused } = await sendBurst(service, guesses);
    console.log(`checks allowed in a burst of ${burst} for one email: ${checked}`);
    assert.ok(checked <= checksAllowedPerEmail, `${checked} guesses were checked`);
    assert.equal(checked + refused, burst);
    assertRefused(await signInAttempt(service, target.email, target.password), 429, 'rate_limited');
    // The email's limit is its own: another account on the same address still signs in.
    assert.equal((await signInAttempt(service, bystander.email, bystander.password)).status, 200);
  });

  test(`${burst} guesses at different emails from one address at once get at most ${checksAllowedPerAddress} checks`, async () => {
    service = await startService({ users: { target: { email: 'target@example.test' } } });
    const guesses = Array.from({ length: burst }, (_, i) => ({ email: `guess-${i}@example.test`, password: 'wrong' }));
    const { checked } = await sendBurst(service, guesses);
    console.log(`checks allowed in a burst of ${burst} from one address: ${checked}`);
    assert.ok(checked <= checksAllowedPerAddress, `${checked} guesses were checked`);
    const { target } = service.users;
    assertRefused(await signInAttempt(service, target.email, target.password), 429, 'rate_limited');
  });

  test('a right password takes no attempt from its address, and clears its email', async () => {
    service = await startService({ users: { target: { email: 'target@example.test' } } });
    const { target } = service.users;
    for (let round = 0; round < 3; round++) {
      for (let miss = 0; miss < checksAllowedPerEmail - 1; miss++) {
        assertRefused(await signInAttempt(service, target.email, `wrong-${round}-${miss}`), 401, 'unauthorized');
      }
      // The last attempt the email has left lets the right password in, and starts it afresh.
      const right = await signInAttempt(service, target.email, target.password);
      assert.equal(right.status, 200, right.text);
    }
    // 3 rounds of 4 misses: 12 of the address's 30; the right ones took none.
    for (let i = 0; i < checksAllowedPerAddress - 12; i++) {
      assertRefused(await signInAttempt(service, `other-${i}@example.test`, 'wrong'), 401, 'unauthorized');
    }
    assertRefused(await signInAttempt(service, 'one-more@example.test', 'wrong'), 429, 'rate_limited');
  });
});
