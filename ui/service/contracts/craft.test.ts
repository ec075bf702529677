// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  craftCollectionsAnswerSchema,
  craftDevicePageSchema,
  isCraftSlug,
  rhymeLookupAnswerSchema,
  rhymeLookupRequestSchema,
} from "./craft";
import { craftCollections, devicePage, rhymes } from "../toolRecordFixtures";

describe("device slugs", () => {
  it.each([
    ["anaphora", true],
    ["internal-rhyme", true],
    ["a1", true],
    ["a".repeat(80), true],
    ["a".repeat(81), false],
    ["", false],
    ["a--b", false],
    ["-a", false],
    ["a-", false],
    ["Anaphora", false],
    ["a/b", false],
    ["a_b", false],
    ["../account", false],
  ])("%j is a slug: %s", (slug, expected) => {
    expect(isCraftSlug(slug)).toBe(expected);
  });
});

describe("rhyme lookups", () => {
  it("sends the trimmed word and nothing else", () => {
    expect(rhymeLookupRequestSchema.parse({ word: " night " })).toEqual({ word: "night" });
    expect(rhymeLookupRequestSchema.safeParse({ word: "night", limit: 5 }).success).toBe(false);
    expect(rhymeLookupRequestSchema.safeParse({ word: "rhyme!" }).success).toBe(false);
  });

  it.each([
    ["an answer", rhymes, true],
    ["no rhymes at all", { word: "orange", perfect: [], slant: [] }, true],
    ["60 perfect rhymes", { ...rhymes, perfect: Array(60).fill("light") }, true],
    ["61 perfect rhymes", { ...rhymes, perfect: Array(61).fill("light") }, false],
    ["61 slant rhymes", { ...rhymes, slant: Array(61).fill("bride") }, false],
    ["an empty word", { ...rhymes, word: "" }, false],
    ["no slant member", { word: "night", perfect: [] }, false],
  ])("%s is valid: %s", (_, answer, expected) => {
    expect(rhymeLookupAnswerSchema.safeParse(answer).success).toBe(expected);
  });
});

describe("the device library", () => {
  const withCollection = (change: Record<string, unknown>) => ({
    collections: [{ ...craftCollections.collections[0], ...change }],
  });
  const device = { slug: "anaphora", name: "Anaphora", path: "/devices/anaphora/" };

  it.each([
    ["the library", craftCollections, true],
    ["a collection of another key", withCollection({ key: "sonic" }), false],
    ["an empty label", withCollection({ label: "" }), false],
    ["a device with a bad slug", withCollection({ devices: [{ ...device, slug: "Ana phora" }] }), false],
    ["a device with an empty name", withCollection({ devices: [{ ...device, name: "" }] }), false],
    ["a device with an empty path", withCollection({ devices: [{ ...device, path: "" }] }), false],
    // The path is only linked when it passes the page rule; any non-empty path is valid.
    ["a device with a path off the site", withCollection({ devices: [{ ...device, path: "/elsewhere/" }] }), true],
  ])("%s is valid: %s", (_, answer, expected) => {
    expect(craftCollectionsAnswerSchema.safeParse(answer).success).toBe(expected);
  });

  it.each([
    ["a page", devicePage, true],
    ["a page with no prose", { ...devicePage, introMd: null, howToSpotMd: null, howToWriteMd: null }, true],
    ["a page without its intro member", { ...devicePage, introMd: undefined }, false],
    [
      "an example without attribution",
      { ...devicePage, examples: [{ lineExcerpt: "x", why: "y", poemTitle: null, poetName: null, poemPath: null }] },
      true,
    ],
    [
      "an example missing its poem path",
      { ...devicePage, examples: [{ lineExcerpt: "x", why: "y", poemTitle: null, poetName: null }] },
      false,
    ],
    ["a question without an answer", { ...devicePage, faq: [{ q: "Why?" }] }, false],
    ["a page with a bad slug", { ...devicePage, slug: "a--b" }, false],
  ])("%s is valid: %s", (_, page, expected) => {
    expect(craftDevicePageSchema.safeParse(page).success).toBe(expected);
  });
});
