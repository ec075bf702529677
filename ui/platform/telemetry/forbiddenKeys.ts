// Keys that could carry the writer's words, titles, addresses or secrets. An
// event holding any of them as a key, at any depth, is never recorded.
export const TELEMETRY_FORBIDDEN_KEYS: readonly string[] = [
  "body",
  "contentJson",
  "content_json",
  "title",
  "text",
  "email",
  "token",
  "message",
  "code",
  "verifier",
  "codeVerifier",
  "identityToken",
  "authorizationCode",
  "nonce",
  "refreshToken",
];

const forbidden = new Set(TELEMETRY_FORBIDDEN_KEYS);

/** How deep the scan looks; events are flat, so this only bounds hostile values. */
export const FORBIDDEN_KEY_SCAN_DEPTH = 16;

/** Whether a forbidden key appears in the value down to FORBIDDEN_KEY_SCAN_DEPTH. */
export function carriesForbiddenKey(value: unknown, depth = 0): boolean {
  if (depth > FORBIDDEN_KEY_SCAN_DEPTH || typeof value !== "object" || value === null) return false;
  if (Array.isArray(value)) return value.some((element) => carriesForbiddenKey(element, depth + 1));
  const record = value as Record<string, unknown>;
  for (const key of Object.keys(record)) {
    if (forbidden.has(key) || carriesForbiddenKey(record[key], depth + 1)) return true;
  }
  return false;
}
