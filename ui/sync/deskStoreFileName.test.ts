// @vitest-environment node
import { describe, expect, it } from "vitest";
import { BLANK_OWNER_MESSAGE, deskStoreFileName, fnv1a32, fnv1a32Hex } from "./deskStoreFileName";

// FNV-1a worked out with BigInt arithmetic, independently of the 32-bit
// integer tricks of the module under test.
function referenceFnv1a(text: string): bigint {
  let hash = 2166136261n;
  for (let i = 0; i < text.length; i++) {
    hash ^= BigInt(text.charCodeAt(i));
    hash = (hash * 16777619n) % 2n ** 32n;
  }
  return hash;
}

const referenceHex = (text: string) => referenceFnv1a(text).toString(16).padStart(8, "0");

// A short string whose hash has leading zero digits, found by search so that
// the padding is exercised whatever the strings above give.
function stringWithSmallHash(): string {
  for (let n = 0; ; n++) if (referenceFnv1a(`user-${n}`) < 0x1000000n) return `user-${n}`;
}

describe("fnv1a32", () => {
  it.each([
    "",
    "a",
    "http://localhost:3022",
    "https://desk.kovani.example",
    "7f3c2a9e-1b4d-4c8e-9a6f-2d5b8e1c7a40",
    "ünïcödé",
    "a🎉b",
    "\u0000\uffff",
    stringWithSmallHash(),
  ])("hashes %j over its UTF-16 code units", (text) => {
    expect(BigInt(fnv1a32(text))).toBe(referenceFnv1a(text));
    expect(fnv1a32Hex(text)).toBe(referenceHex(text));
    expect(fnv1a32Hex(text)).toMatch(/^[0-9a-f]{8}$/);
  });
});

describe("deskStoreFileName", () => {
  it.each([
    ["http://localhost:3022", "user-7"],
    ["https://desk.kovani.example", "42"],
    [" https://desk.kovani.example ", "42"],
    ["https://desk.kovani.example", stringWithSmallHash()],
  ])("names the file of %j and %j from both hashes", (origin, userId) => {
    const name = deskStoreFileName({ origin, userId });
    expect(name).toBe(`kovani-desk-${referenceHex(origin)}-${referenceHex(userId)}.json`);
    expect(name).toMatch(/^kovani-desk-[0-9a-f]{8}-[0-9a-f]{8}\.json$/);
  });

  it("gives two accounts on one origin two names", () => {
    const origin = "http://localhost:3022";
    expect(deskStoreFileName({ origin, userId: "1" })).not.toBe(deskStoreFileName({ origin, userId: "2" }));
  });

  it.each([
    ["", "user-7"],
    ["   ", "user-7"],
    ["http://localhost:3022", ""],
    ["http://localhost:3022", " \t\n"],
  ])("refuses the origin %j with the account %j", (origin, userId) => {
    expect(() => deskStoreFileName({ origin, userId })).toThrow(BLANK_OWNER_MESSAGE);
  });
});
