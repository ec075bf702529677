// Runs the real kovani-server for contract tests: a signed-in account on a
// free loopback port with a temporary database, through the service tests'
// own harness. Plain JavaScript so that the interface's own type program stays
// free of Node's types. Tests only.
import { existsSync } from "node:fs";
import { serverBinary, startService } from "../../tests/service/service-harness.mjs";

export const serverBuilt = existsSync(serverBinary);

/** The request function over Node's own fetch, in the shape the host's client has. */
export async function nodeRequest(url, init) {
  const response = await fetch(url, {
    method: init.method,
    headers: init.headers,
    body: init.body,
    signal: init.signal,
  });
  return {
    status: response.status,
    statusText: response.statusText,
    url: response.url,
    headers: [...response.headers],
    body: response.body,
  };
}

/** Starts the service with one account of the given plan, signed in. */
export async function startSignedInService(plan = "free") {
  const service = await startService({ users: { writer: { email: "writer@example.com", plan } } });
  try {
    const { token } = await service.signIn(service.users.writer.email, service.users.writer.password);
    return { origin: service.origin, token, stop: () => service.stop() };
  } catch (error) {
    await service.stop();
    throw error;
  }
}
