import { describe, expect, it } from "vitest";
import { normaliseSidebarWidth } from "./sidebarWidth";

describe("a sidebar width", () => {
  it.each([
    [232, 232],
    [150.4, 200],
    [401, 400],
    [299.5, 300],
    [299.4, 299],
    [Number.NaN, 232],
    [Number.POSITIVE_INFINITY, 232],
    [Number.NEGATIVE_INFINITY, 232],
  ])("%s becomes %s", (width, want) => {
    expect(normaliseSidebarWidth(width)).toBe(want);
  });
});
