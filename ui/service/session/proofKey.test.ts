import { describe, expect, it } from "vitest";
import { NativeAuthError } from "./authErrors";
import { callbackCode, createProofKeyPair, platformCrypto, type WebCrypto } from "./proofKey";

const code16 = "AbCdEfGh_-012345";

describe("reading the code of a callback URL", () => {
  const accepted: Array<[string, string, string]> = [
    ["path /callback/ and 16 characters", `kovani://auth/callback/?code=${code16}`, code16],
    ["path /callback", `kovani://auth/callback?code=${code16}`, code16],
    ["other parameters beside it", `kovani://auth/callback?state=x&code=${code16}#frag`, code16],
    ["a scheme in capitals", `KOVANI://auth/callback?code=${code16}`, code16],
    ["128 characters", `kovani://auth/callback?code=${"a".repeat(128)}`, "a".repeat(128)],
  ];

  it.each(accepted)("accepts %s", (_case, url, code) => {
    expect(callbackCode(url)).toBe(code);
  });

  const ignored: Array<[string, string]> = [
    ["a 15-character code", `kovani://auth/callback/?code=${code16.slice(1)}`],
    ["a 129-character code", `kovani://auth/callback?code=${"a".repeat(129)}`],
    ["an extra path segment", `kovani://auth/callback/extra?code=${code16}`],
    ["another host", `kovani://evil/callback?code=${code16}`],
    ["a host with a port", `kovani://auth:80/callback?code=${code16}`],
    ["another scheme", `kovani-orvane://auth/callback?code=${code16}`],
    ["an https URL", `https://auth/callback?code=${code16}`],
    ["no code", "kovani://auth/callback"],
    ["a code with a dot", `kovani://auth/callback?code=${code16.slice(1)}.`],
    ["a code only in the fragment", `kovani://auth/callback#code=${code16}`],
    ["text that is not a URL", "not a url"],
    ["an empty text", ""],
  ];

  it.each(ignored)("ignores %s", (_case, url) => {
    expect(callbackCode(url)).toBeNull();
  });
});

/** Crypto whose random bytes are fixed; SHA-256 is the platform's. */
function fixedRandom(bytes: number[]): WebCrypto {
  const platform = platformCrypto();
  if (platform === null) throw new Error("the test environment has no web crypto");
  return {
    getRandomValues: <T extends ArrayBufferView | null>(array: T): T => {
      (array as unknown as Uint8Array).set(bytes);
      return array;
    },
    subtle: platform.subtle,
  };
}

describe("the proof-key pair", () => {
  it("derives the published example's verifier and challenge from its random bytes", async () => {
    // The worked example of the PKCE standard (RFC 7636, appendix B).
    const bytes = [
      116, 24, 223, 180, 151, 153, 224, 37, 79, 250, 96, 125, 216, 173, 187, 186, 22, 212, 37, 77, 105, 214, 191, 240, 91, 88, 5,
      88, 83, 132, 141, 121,
    ];
    await expect(createProofKeyPair(fixedRandom(bytes))).resolves.toEqual({
      verifier: "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk",
      challenge: "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM",
    });
  });

  it("makes a fresh 43-character pair each time from the platform's random bytes", async () => {
    const crypto = platformCrypto()!;
    const first = await createProofKeyPair(crypto);
    const second = await createProofKeyPair(crypto);
    for (const pair of [first, second]) {
      expect(pair.verifier).toMatch(/^[A-Za-z0-9_-]{43}$/);
      expect(pair.challenge).toMatch(/^[A-Za-z0-9_-]{43}$/);
    }
    expect(second.verifier).not.toBe(first.verifier);
  });

  it("fails with unknown when the random bytes cannot make a verifier", async () => {
    const short: WebCrypto = { ...fixedRandom([]), getRandomValues: <T>() => new Uint8Array(4) as T };
    const failure = await createProofKeyPair(short).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(NativeAuthError);
    expect((failure as NativeAuthError).code).toBe("unknown");
  });
});

describe("the platform's crypto", () => {
  it.each([
    ["no crypto", undefined],
    ["no SHA-256", { getRandomValues: () => undefined }],
    ["no random bytes", { subtle: { digest: () => undefined } }],
  ])("is missing with %s", (_case, crypto) => {
    const original = Object.getOwnPropertyDescriptor(globalThis, "crypto");
    Object.defineProperty(globalThis, "crypto", { value: crypto, configurable: true });
    try {
      expect(platformCrypto()).toBeNull();
    } finally {
      if (original !== undefined) Object.defineProperty(globalThis, "crypto", original);
    }
  });
});
