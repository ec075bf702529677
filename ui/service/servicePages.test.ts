// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { isServicePagePath, openServicePage } from "./servicePages";

describe("service page paths", () => {
  it.each([
    ["/devices/anaphora/", true],
    ["/devices/anaphora", true],
    ["/poems/the-red-wheelbarrow", true],
    ["/poems/a", true],
    [`/poems/${"a".repeat(80)}`, true],
    [`/poems/${"a".repeat(81)}`, false],
    ["/devices/", false],
    ["/devices/Anaphora", false],
    ["/devices/two--dashes", false],
    ["/devices/-lead", false],
    ["/devices/a/b", false],
    ["/devices/a?x=1", false],
    ["/devices/a#top", false],
    ["/devices/..", false],
    ["/devices/a\\b", false],
    ["//devices/a", false],
    ["devices/a", false],
    ["/account/a", false],
    ["", false],
    [42, false],
  ])("%j is accepted: %j", (path, accepted) => {
    expect(isServicePagePath(path)).toBe(accepted);
  });
});

describe("openServicePage", () => {
  it("opens an accepted path on the service origin", async () => {
    const openUrl = vi.fn(async () => undefined);
    expect(await openServicePage("https://kovani.example", "/devices/anaphora/", openUrl)).toBe(true);
    expect(openUrl).toHaveBeenCalledWith("https://kovani.example/devices/anaphora/");
  });

  it("opens nothing for a refused path", async () => {
    const openUrl = vi.fn(async () => undefined);
    expect(await openServicePage("https://kovani.example", "/settings/", openUrl)).toBe(false);
    expect(openUrl).not.toHaveBeenCalled();
  });

  it("answers false when the host could not open it", async () => {
    const openUrl = vi.fn(() => Promise.reject("out_of_scope"));
    expect(await openServicePage("https://kovani.example", "/poems/ode", openUrl)).toBe(false);
  });
});
