import { NESTING_LIMIT, isJsonObject } from "./documentJson";
import { normaliseTitle } from "./titles";

/**
 * Whether two documents hold the same content: their JSON round trips are
 * deeply equal (key order does not matter, array order does). A value that
 * cannot be serialised, or that nests deeper than 64 levels, is never equal to
 * anything. Every "did the content change?" question in the desk uses this rule.
 */
export function documentsEqual(a: unknown, b: unknown): boolean {
  const left = jsonRoundTrip(a);
  const right = jsonRoundTrip(b);
  if (left === unserialisable || right === unserialisable) return false;
  return jsonValuesEqual(left, right, 0);
}

/** Titles are equal when their stored forms are. */
export function titlesEqual(a: string, b: string): boolean {
  return normaliseTitle(a) === normaliseTitle(b);
}

const unserialisable = Symbol("unserialisable");

function jsonRoundTrip(value: unknown): unknown {
  let text: string | undefined;
  try {
    // Throws on cycles, BigInt and nesting deep enough to exhaust the stack.
    text = JSON.stringify(value);
  } catch {
    return unserialisable;
  }
  // undefined, functions and symbols have no JSON form.
  if (typeof text !== "string") return unserialisable;
  return JSON.parse(text) as unknown;
}

// `depth` counts the arrays and objects around the values compared.
function jsonValuesEqual(a: unknown, b: unknown, depth: number): boolean {
  if (typeof a !== "object" || a === null || typeof b !== "object" || b === null) return a === b;
  if (depth >= NESTING_LIMIT) return false;
  if (Array.isArray(a)) {
    if (!Array.isArray(b) || a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (!jsonValuesEqual(a[i], b[i], depth + 1)) return false;
    return true;
  }
  if (!isJsonObject(a) || !isJsonObject(b)) return false;
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  for (const key of keys) {
    if (!Object.prototype.hasOwnProperty.call(b, key)) return false;
    if (!jsonValuesEqual(a[key], b[key], depth + 1)) return false;
  }
  return true;
}
