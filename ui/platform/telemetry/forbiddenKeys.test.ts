// @vitest-environment node
import { describe, expect, it } from "vitest";
import { FORBIDDEN_KEY_SCAN_DEPTH, carriesForbiddenKey } from "./forbiddenKeys";

/** `leaf` as the value `levels` objects deep: the leaf itself sits at depth `levels`. */
function nested(levels: number, leaf: unknown): unknown {
  let value = leaf;
  for (let i = 0; i < levels; i++) value = { child: value };
  return value;
}

describe("carriesForbiddenKey", () => {
  it.each<[string, unknown, boolean]>([
    ["a flat event", { event: "app_open", coldStart: true }, false],
    ["a forbidden key at the top", { event: "app_error", title: "x" }, true],
    ["a forbidden key whose value is null", { token: null }, true],
    ["a forbidden word as a value", { event: "title", name: "body" }, false],
    ["another case of a forbidden key", { Title: "x", TOKEN: "y" }, false],
    ["a forbidden key inside an array", { list: [1, { email: "a@b" }] }, true],
    ["a forbidden key in arrays of arrays", [[[{ nonce: 1 }]]], true],
    [`a forbidden key at depth ${FORBIDDEN_KEY_SCAN_DEPTH}`, nested(FORBIDDEN_KEY_SCAN_DEPTH, { code: 1 }), true],
    [`a forbidden key at depth ${FORBIDDEN_KEY_SCAN_DEPTH + 1}`, nested(FORBIDDEN_KEY_SCAN_DEPTH + 1, { code: 1 }), false],
    ["arrays counting as depth", nested(FORBIDDEN_KEY_SCAN_DEPTH, [{ code: 1 }]), false],
    ["null", null, false],
    ["a string", "title", false],
    ["a number", 7, false],
  ])("%s", (_name, value, found) => {
    expect(carriesForbiddenKey(value)).toBe(found);
  });

  it("stops at its depth on a cyclic value", () => {
    const cyclic: Record<string, unknown> = { name: "x" };
    cyclic.self = cyclic;
    expect(carriesForbiddenKey(cyclic)).toBe(false);
  });
});
