// The font files the interface serves under /fonts/, where each comes from,
// and the code points they keep. Pure data: read by the build (subsetting)
// and by tests that hold the stylesheet and start page to the same list.

/** Inclusive code point ranges kept in every served face. */
export const latinCodePointRanges: ReadonlyArray<readonly [number, number]> = [
  [0x0000, 0x007f],
  [0x00a0, 0x00ff],
  [0x0100, 0x017f],
  [0x2000, 0x206f],
  [0x20ac, 0x20ac],
  [0x2190, 0x2193],
  [0x2212, 0x2212],
  [0x2026, 0x2026],
  [0x00b7, 0x00b7],
  [0x2022, 0x2022],
];

/** Latin Extended-A, served from a face's second file where its font is published split. */
export const latinExtendedARanges: ReadonlyArray<readonly [number, number]> = [[0x0100, 0x017f]];

/** Every code point of the ranges, once each, in ascending order. */
export function latinCodePoints(ranges: ReadonlyArray<readonly [number, number]> = latinCodePointRanges): number[] {
  const points = new Set<number>();
  for (const [first, last] of ranges) {
    for (let point = first; point <= last; point++) points.add(point);
  }
  return Array.from(points).sort((a, b) => a - b);
}

export interface FontFaceSource {
  /** File name under /fonts/ in the built interface. */
  fileName: string;
  /** CSS family the stylesheet declares for it. */
  family: string;
  style: "normal" | "italic";
  /** Preloaded by the start page (the upright faces the first paint needs). */
  preload: boolean;
  /** Variable source font, as a path inside node_modules. */
  source: string;
  /** Code points kept; the Latin ranges unless given. */
  codePointRanges?: ReadonlyArray<readonly [number, number]>;
  /** The stylesheet's unicode-range for a face that covers only part of the Latin ranges. */
  unicodeRange?: string;
  /** Licence text inside node_modules, and its name under /fonts/LICENSES/. */
  licence: string;
  licenceFileName: string;
}

export const fontFaces: readonly FontFaceSource[] = [
  {
    fileName: "KovaniReadingSerif-Variable-Latin.woff2",
    family: "Kovani Reading Serif",
    style: "normal",
    preload: true,
    source: "source-serif/VAR/SourceSerif4Variable-Roman.ttf",
    licence: "source-serif/LICENSE.md",
    licenceFileName: "SourceSerif4-OFL.txt",
  },
  {
    fileName: "KovaniReadingSerif-Italic-Variable-Latin.woff2",
    family: "Kovani Reading Serif",
    style: "italic",
    preload: false,
    source: "source-serif/VAR/SourceSerif4Variable-Italic.ttf",
    licence: "source-serif/LICENSE.md",
    licenceFileName: "SourceSerif4-OFL.txt",
  },
  {
    fileName: "HankenGrotesk-Variable-Latin.woff2",
    family: "Hanken Grotesk",
    style: "normal",
    preload: true,
    source: "@fontsource-variable/hanken-grotesk/files/hanken-grotesk-latin-wght-normal.woff2",
    licence: "@fontsource-variable/hanken-grotesk/LICENSE",
    licenceFileName: "HankenGrotesk-OFL.txt",
  },
  {
    // Hanken Grotesk is published only split by script, so its Latin Extended-A letters come
    // from a second file that the browser loads on first use of one of them.
    fileName: "HankenGrotesk-Variable-LatinExtA.woff2",
    family: "Hanken Grotesk",
    style: "normal",
    preload: false,
    source: "@fontsource-variable/hanken-grotesk/files/hanken-grotesk-latin-ext-wght-normal.woff2",
    codePointRanges: latinExtendedARanges,
    unicodeRange: "U+0100-017F",
    licence: "@fontsource-variable/hanken-grotesk/LICENSE",
    licenceFileName: "HankenGrotesk-OFL.txt",
  },
  {
    fileName: "GeistMono-Variable-Latin.woff2",
    family: "Geist Mono",
    style: "normal",
    preload: true,
    source: "geist/dist/fonts/geist-mono/GeistMono-Variable.ttf",
    licence: "geist/LICENSE.txt",
    licenceFileName: "GeistMono-OFL.txt",
  },
];
