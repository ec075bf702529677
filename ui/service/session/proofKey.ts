import { NativeAuthError } from "./authErrors";
import { callbackCodePattern, verifierPattern } from "./signInContracts";

// The proof key of a browser sign-in (PKCE, method S256), and reading the
// one-time code from the URL the service sends the browser back to.

/** The web platform's random bytes and SHA-256. */
export interface WebCrypto {
  getRandomValues<T extends ArrayBufferView | null>(array: T): T;
  subtle: Pick<SubtleCrypto, "digest">;
}

/** The page's own crypto when it offers random bytes and SHA-256, else null. */
export function platformCrypto(): WebCrypto | null {
  const candidate = (globalThis as { crypto?: Partial<Crypto> }).crypto;
  if (candidate === undefined || typeof candidate.getRandomValues !== "function") return null;
  if (candidate.subtle === undefined || typeof candidate.subtle.digest !== "function") return null;
  return candidate as WebCrypto;
}

/** Unpadded base64url. */
export function base64Url(bytes: Uint8Array): string {
  let binary = "";
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

export interface ProofKeyPair {
  verifier: string;
  challenge: string;
}

/**
 * A fresh verifier (32 random bytes, 43 characters) and its challenge (the
 * SHA-256 of the verifier's characters, 43 characters). A verifier that does
 * not match its pattern fails with NativeAuthError `unknown`.
 */
export async function createProofKeyPair(crypto: WebCrypto): Promise<ProofKeyPair> {
  const verifier = base64Url(crypto.getRandomValues(new Uint8Array(32)));
  if (!verifierPattern.test(verifier)) throw new NativeAuthError("unknown");
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(verifier));
  return { verifier, challenge: base64Url(new Uint8Array(digest)) };
}

// Split by hand: the web engine of the host does not give non-special
// schemes such as "kovani:" a host, so URL's own fields cannot be trusted.
const urlParts = /^([A-Za-z][A-Za-z0-9+.-]*):\/\/([^/?#]*)([^?#]*)(\?[^#]*)?(#.*)?$/;

/**
 * The sign-in code of a callback URL: scheme "kovani", host "auth", path
 * "/callback" or "/callback/", and a `code` of 16 to 128 base64url
 * characters. Null for anything else.
 */
export function callbackCode(url: string): string | null {
  try {
    new URL(url);
  } catch {
    return null;
  }
  const parts = urlParts.exec(url);
  if (parts === null) return null;
  const [, scheme = "", host, path, query = ""] = parts;
  if (scheme.toLowerCase() !== "kovani" || host !== "auth") return null;
  if (path !== "/callback" && path !== "/callback/") return null;
  const code = new URLSearchParams(query.slice(1)).get("code");
  return code !== null && callbackCodePattern.test(code) ? code : null;
}
