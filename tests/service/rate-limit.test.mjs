// Failed sign-ins are limited per email and per client address. Each case runs its own
// service so that the counts of one do not spill into another.
import { afterEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { assertRefused, startService } from './service-harness.mjs';

const failuresAllowedPerEmail = 5;
const failuresAllowedPerAddress = 30;

function signInAttempt(service, email, password) {
  return service.call('POST', '/api/auth/sign-in/email/', { json: { email, password } });
}

function assertLimited(response) {
  assertRefused(response, 429, 'rate_limited');
  const retryAfter = response.headers.get('retry-after');
  assert.match(retryAfter ?? '', /^\d+$/, `Retry-After is ${retryAfter}`);
  const seconds = Number(retryAfter);
  assert.ok(seconds >= 1 && seconds <= 600, `Retry-After of ${seconds} seconds`);
  assert.equal(response.headers.get('set-auth-token'), null);
}

describe('sign-in rate limit', () => {
  let service;
  afterEach(() => service?.stop());

  test('after five failures for one email that email is refused, even with its password', async () => {
    service = await startService({
      users: { target: { email: 'target@example.test' }, bystander: { email: 'bystander@example.test' } },
    });
    const { target, bystander } = service.users;
    for (let attempt = 1; attempt <= failuresAllowedPerEmail; attempt++) {
      assertRefused(await signInAttempt(service, target.email, `wrong-${attempt}`), 401, 'unauthorized');
    }
    assertLimited(await signInAttempt(service, target.email, 'wrong-again'));
    // A right guess while limited must not be told apart from a wrong one.
    assertLimited(await signInAttempt(service, target.email, target.password));
    // Another email from the same address is not held back by this one.
    const other = await signInAttempt(service, bystander.email, bystander.password);
    assert.equal(other.status, 200, other.text);
  });

  test('after thirty failures from one address further sign-ins are refused', async () => {
    service = await startService({ users: { target: { email: 'target@example.test' } } });
    for (let attempt = 1; attempt <= failuresAllowedPerAddress; attempt++) {
      // A different email each time keeps every per-email count at one.
      const response = await signInAttempt(service, `guess-${attempt}@example.test`, 'wrong');
      assertRefused(response, 401, 'unauthorized');
    }
    assertLimited(await signInAttempt(service, 'guess-last@example.test', 'wrong'));
    assertLimited(await signInAttempt(service, service.users.target.email, service.users.target.password));
  });
});
