import { describe, expect, it } from "vitest";
import stylesheet from "./tokens.css?raw";

// Every paper keeps its text readable: the text colours of the tokens meet the WCAG AA
// contrast ratio (4.5:1) against the surfaces they are set on, and the focus ring stands out
// (3:1) from every surface it can be drawn on.

/** The custom properties of the rule whose selector list contains `selector`. */
function paperTokens(selector: string): Map<string, string> {
  const rule = [...stylesheet.matchAll(/([^{}]+)\{([^{}]*)\}/g)].find(([, selectors]) =>
    (selectors ?? "").split(",").some((part: string) => part.trim() === selector),
  );
  if (rule === undefined) throw new Error(`no rule for ${selector}`);
  return new Map([...(rule[2] ?? "").matchAll(/(--[\w-]+):\s*([^;]+);/g)].map(([, name, value]) => [name!, value!.trim()]));
}

function luminance(hex: string): number {
  const digits = hex.replace("#", "");
  const full = digits.length === 3 ? [...digits].map((digit) => digit + digit).join("") : digits.slice(0, 6);
  const channels = [0, 2, 4].map((at) => parseInt(full.slice(at, at + 2), 16) / 255);
  const [r, g, b] = channels.map((c) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4)) as [number, number, number];
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

function contrast(a: string, b: string): number {
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x) as [number, number];
  return (light + 0.05) / (dark + 0.05);
}

const texts = [
  "--color-ink",
  "--color-ink-secondary",
  "--color-ink-muted",
  "--color-status-success-ink",
  "--color-status-warning-ink",
  "--color-status-error-ink",
];
const surfaces = ["--color-surface", "--color-surface-raised", "--color-surface-alt"];
const pairs = [
  ...texts.flatMap((text) => surfaces.map((surface) => [text, surface] as const)),
  ["--desk-ink", "--desk-paper"] as const,
  ["--desk-ink-muted", "--desk-paper"] as const,
  ["--color-diff-removed-ink", "--color-diff-removed"] as const,
  // The labels of the primary and danger buttons on their fills.
  ["--color-on-accent", "--color-accent-strong"] as const,
  ["--color-on-accent", "--color-status-error-ink"] as const,
];
const rings = [...surfaces, "--desk-paper"].map((surface) => ["--focus-ring-color", surface] as const);

describe.each([':root[data-desk-theme="light"]', ':root[data-desk-theme="dark"]', ':root[data-desk-theme="sepia"]'])(
  "the paper %s",
  (selector) => {
    const tokens = paperTokens(selector);
    it.each(pairs)("%s on %s reads at AA (4.5:1)", (text, surface) => {
      const ink = tokens.get(text);
      const ground = tokens.get(surface);
      expect(ink, `${text} is not set`).toMatch(/^#[0-9a-f]{3,8}$/i);
      expect(ground, `${surface} is not set`).toMatch(/^#[0-9a-f]{3,8}$/i);
      expect(contrast(ink!, ground!)).toBeGreaterThanOrEqual(4.5);
    });
    it.each(rings)("%s on %s stands out at 3:1", (ring, surface) => {
      const line = tokens.get(ring);
      const ground = tokens.get(surface);
      expect(line, `${ring} is not set`).toMatch(/^#[0-9a-f]{3,8}$/i);
      expect(ground, `${surface} is not set`).toMatch(/^#[0-9a-f]{3,8}$/i);
      expect(contrast(line!, ground!)).toBeGreaterThanOrEqual(3);
    });
  },
);

describe("the contrast measure", () => {
  it.each([
    ["#000000", "#ffffff", 21],
    ["#777777", "#ffffff", 4.48],
    ["#ffffff", "#ffffff", 1],
  ])("%s on %s is %f", (a, b, want) => {
    expect(contrast(a, b)).toBeCloseTo(want, 2);
  });
});
