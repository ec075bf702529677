import { describe, expect, it } from "vitest";
import { fontFaces, latinCodePoints } from "./fonts/fontFaces";
import stylesheet from "./kovani.css?raw";
import tokens from "./tokens.css?raw";
import startPage from "./index.html?raw";

// The start page, the stylesheet and the font build each name the same font
// files; these checks keep the three in step.

const page = new DOMParser().parseFromString(startPage, "text/html");

describe("start page", () => {
  it("describes the document", () => {
    expect(page.documentElement.lang).toBe("en");
    expect(page.characterSet).toBe("UTF-8");
    expect(page.querySelector("meta[name=viewport]")?.getAttribute("content")).toBe("width=device-width, initial-scale=1.0");
    expect(page.title).toBe("Kovani");
  });

  it("preloads exactly the upright faces", () => {
    const preloads = Array.from(page.querySelectorAll("link[rel=preload]"));
    expect(preloads.map((link) => link.getAttribute("href"))).toEqual(
      fontFaces.filter((face) => face.preload).map((face) => `/fonts/${face.fileName}`),
    );
    for (const link of preloads) {
      expect(link.getAttribute("as")).toBe("font");
      expect(link.getAttribute("type")).toBe("font/woff2");
      expect(link.getAttribute("crossorigin")).toBe("anonymous");
    }
  });

  it("loads one module script and one stylesheet, with no inline script", () => {
    const scripts = Array.from(page.querySelectorAll("script"));
    expect(scripts).toHaveLength(1);
    expect(scripts[0]?.type).toBe("module");
    expect(scripts[0]?.getAttribute("src")).toBeTruthy();
    expect(scripts[0]?.textContent).toBe("");
    expect(page.querySelectorAll("link[rel=stylesheet]")).toHaveLength(1);
  });

  it("holds a single empty #root in the body", () => {
    expect(page.body.children).toHaveLength(1);
    expect(page.body.firstElementChild?.id).toBe("root");
    expect(page.body.firstElementChild?.childNodes).toHaveLength(0);
  });
});

interface FaceRule {
  family: string;
  src: string;
  weight: string;
  style: string;
  display: string;
  unicodeRange: string;
}

function fontFaceRules(css: string): FaceRule[] {
  return Array.from(css.matchAll(/@font-face\s*{([^}]*)}/g), (match) => {
    const body = match[1] ?? "";
    const descriptor = (name: string) => new RegExp(`${name}:\\s*([^;]+);`).exec(body)?.[1]?.trim() ?? "";
    return {
      family: descriptor("font-family").replace(/"/g, ""),
      src: descriptor("src"),
      weight: descriptor("font-weight"),
      style: descriptor("font-style"),
      display: descriptor("font-display"),
      unicodeRange: descriptor("unicode-range"),
    };
  });
}

/** Custom properties declared by the rule whose selector list is exactly selector. */
function themeVariables(css: string, selector: string): Map<string, string> {
  const escaped = selector.replace(/[.*+?^${}()|[\]\\]/g, "\\$&").replace(/\s+/g, "\\s*");
  const block = new RegExp(`(?:^|})\\s*${escaped}\\s*{([^}]*)}`).exec(css.replace(/\/\*[\s\S]*?\*\//g, ""));
  if (block === null) throw new Error(`no rule for ${selector}`);
  const variables = new Map<string, string>();
  for (const [, name, value] of (block[1] ?? "").matchAll(/(--[\w-]+):\s*([^;]+);/g)) {
    variables.set(name ?? "", (value ?? "").trim());
  }
  return variables;
}

function rgb(hex: string): number[] {
  const digits =
    hex.length === 4 ? Array.from(hex.slice(1), (digit) => digit + digit) : [hex.slice(1, 3), hex.slice(3, 5), hex.slice(5, 7)];
  return digits.map((pair) => parseInt(pair, 16));
}

describe("stylesheet", () => {
  it("declares one block-display face per font file", () => {
    const rules = fontFaceRules(stylesheet);
    const declared = rules.map((rule) => [rule.family, rule.style, rule.src, rule.unicodeRange].join(" | ")).sort();
    const built = fontFaces.map((face) =>
      [face.family, face.style, `url("/fonts/${face.fileName}") format("woff2")`, face.unicodeRange ?? ""].join(" | "),
    );
    expect(declared).toEqual(built.sort());
    expect(rules.every((rule) => rule.display === "block")).toBe(true);
    expect(rules.every((rule) => /^\d{3} \d{3}$/.test(rule.weight))).toBe(true);
  });

  const themes: Array<[string, string, "light" | "dark", number]> = [
    ["light", ':root,\n:root[data-desk-theme="light"]', "light", 0.72],
    ["dark", ':root[data-desk-theme="dark"]', "dark", 0.72],
    ["sepia", ':root[data-desk-theme="sepia"]', "light", 0.8],
  ];
  const lightVariables = themeVariables(tokens, themes[0]?.[1] ?? "");

  it.each(themes)("%s defines every paper variable that light does", (_theme, selector) => {
    expect(Array.from(themeVariables(tokens, selector).keys()).sort()).toEqual(Array.from(lightVariables.keys()).sort());
  });

  it.each(themes)("%s sets color-scheme %s", (_theme, selector, scheme) => {
    const escaped = selector.replace(/[[\]"]/g, "\\$&").replace(/\s+/g, "\\s*");
    expect(new RegExp(`${escaped}\\s*{[^}]*color-scheme:\\s*${scheme};`).test(tokens)).toBe(true);
  });

  it.each(themes)(
    "%s writes out --control-edge as the muted ink mixed into raised surface",
    (_theme, selector, _scheme, share) => {
      const variables = themeVariables(tokens, selector);
      const muted = rgb(variables.get("--color-ink-muted") ?? "");
      const raised = rgb(variables.get("--color-surface-raised") ?? "");
      const edge = rgb(variables.get("--control-edge") ?? "");
      const mixed = muted.map((channel, index) => channel * share + (raised[index] ?? NaN) * (1 - share));
      edge.forEach((channel, index) => expect(Math.abs(channel - (mixed[index] ?? NaN))).toBeLessThanOrEqual(0.5));
    },
  );
});

describe("latin code points", () => {
  const points = new Set(latinCodePoints());
  const membership: Array<[number, boolean]> = [
    [0x0000, true],
    [0x0041, true],
    [0x007f, true],
    [0x0080, false],
    [0x009f, false],
    [0x00a0, true],
    [0x00b7, true],
    [0x0100, true],
    [0x017f, true],
    [0x0180, false],
    [0x2014, true],
    [0x2070, false],
    [0x20ac, true],
    [0x20ab, false],
    [0x2190, true],
    [0x2193, true],
    [0x2194, false],
    [0x2212, true],
    [0x0416, false],
  ];

  it.each(membership)("U+%s kept: %s", (point, kept) => {
    expect(points.has(point)).toBe(kept);
  });

  it("lists each code point once, in order", () => {
    const list = latinCodePoints();
    expect(list.every((point, index) => index === 0 || point > (list[index - 1] ?? Infinity))).toBe(true);
  });
});
