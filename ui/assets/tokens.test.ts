// @vitest-environment node
import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

// The stylesheets read their sizes and colours from the tokens. A misspelt token name
// silently falls back to nothing, and a literal font size drifts off the type scale;
// these checks catch both in every stylesheet of the interface.

const uiRoot = fileURLToPath(new URL("..", import.meta.url));
const skipped = new Set(["node_modules", "dist", "public"]);

function stylesheetsUnder(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    if (entry.isDirectory()) return skipped.has(entry.name) ? [] : stylesheetsUnder(join(folder, entry.name));
    return entry.name.endsWith(".css") ? [join(folder, entry.name)] : [];
  });
}

const withoutComments = (css: string) => css.replace(/\/\*[\s\S]*?\*\//g, "");

const sheets = stylesheetsUnder(uiRoot).map((path) => ({
  name: relative(uiRoot, path),
  css: withoutComments(readFileSync(path, "utf8")),
}));

const declared = new Set(sheets.flatMap(({ css }) => [...css.matchAll(/(--[\w-]+)\s*:/g)].map(([, name]) => name)));

/** Properties read with no fallback: these must be declared somewhere. */
function readWithoutFallback(css: string): string[] {
  return [...css.matchAll(/var\(\s*(--[\w-]+)\s*\)/g)].map(([, name]) => name ?? "");
}

/** Font sizes given as a literal length instead of a step of the type scale. */
function literalFontSizes(css: string): string[] {
  const sizes = [...css.matchAll(/font-size:\s*([^;]+);/g)].map(([, value]) => value ?? "");
  // In the shorthand the size comes before the optional "/line-height".
  const shorthands = [...css.matchAll(/(?<![\w-])font:\s*([^;]+);/g)].map(([, value]) => (value ?? "").split("/")[0] ?? "");
  return [...sizes, ...shorthands]
    .map((value) => value.replace(/var\([^)]*\)/g, "").trim())
    .filter((value) => /\d(px|rem|em|pt)\b/.test(value));
}

describe("the stylesheets", () => {
  it("are found", () => {
    expect(sheets.map(({ name }) => name)).toEqual(expect.arrayContaining(["assets/kovani.css", "assets/tokens.css"]));
  });

  it.each(sheets.map(({ name, css }) => [name, css] as const))("%s reads only declared tokens", (_name, css) => {
    expect(readWithoutFallback(css).filter((name) => !declared.has(name))).toEqual([]);
  });

  it.each(sheets.filter(({ name }) => name !== "assets/tokens.css").map(({ name, css }) => [name, css] as const))(
    "%s takes its font sizes from the type scale",
    (_name, css) => {
      expect(literalFontSizes(css)).toEqual([]);
    },
  );

  it("puts the tokens before every other rule of the page's stylesheet", () => {
    const kovani = sheets.find(({ name }) => name === "assets/kovani.css")?.css ?? "";
    expect(kovani.trimStart().startsWith('@import "./tokens.css";')).toBe(true);
  });
});

describe("the checks themselves", () => {
  it.each([
    ["font-size: 13px;", ["13px"]],
    ["font-size: 0.9rem;", ["0.9rem"]],
    ["font: 600 1.9rem/1.25 var(--font-serif);", ["600 1.9rem"]],
    ["font: 1.15rem/1.65 serif;", ["1.15rem"]],
    ["font: 1.1rem var(--font-serif);", ["1.1rem"]],
    ["font: 600 var(--text-body) / 16px var(--font-serif);", []],
    ["font-size: var(--text-small);", []],
    ["font: 600 var(--text-title) / var(--leading-title) var(--font-serif);", []],
    ["font: inherit;", []],
    ["font-weight: 600; line-height: 16px;", []],
  ])("%s has literal sizes %j", (css, want) => {
    expect(literalFontSizes(css)).toEqual(want);
  });

  it("finds reads without a fallback only", () => {
    expect(readWithoutFallback("a { color: var(--ink); top: var(--height, 36px); margin: calc(-1 * var( --gap )); }")).toEqual([
      "--ink",
      "--gap",
    ]);
  });
});
