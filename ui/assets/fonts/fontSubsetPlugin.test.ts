// @vitest-environment node
import { readFile } from "node:fs/promises";
import { fileURLToPath } from "node:url";
import { convert } from "fontverter";
import * as hb from "harfbuzzjs";
import { describe, expect, it } from "vitest";
import { fontFaces, latinCodePoints } from "./fontFaces.ts";
import { buildFace } from "./fontSubsetPlugin.ts";

// Builds the served files of the faces that are quick to subset and holds
// them to their sources: the Latin code points the sources have, nothing
// else, with the same outlines and advances along the whole weight axis.

const uiRoot = fileURLToPath(new URL("../..", import.meta.url));

function fontOf(bytes: Uint8Array): hb.Font {
  return new hb.Font(new hb.Face(new hb.Blob(bytes)));
}

async function sourceFonts(source: string): Promise<hb.Font[]> {
  return [fontOf(await convert(await readFile(`${uiRoot}node_modules/${source}`), "truetype"))];
}

describe.each(["HankenGrotesk-Variable-Latin.woff2", "HankenGrotesk-Variable-LatinExtA.woff2", "GeistMono-Variable-Latin.woff2"])(
  "built %s",
  (fileName) => {
    const face = fontFaces.find((candidate) => candidate.fileName === fileName);
    if (face === undefined) throw new Error(`${fileName} is not a served face`);

    const kept = new Set(latinCodePoints(face.codePointRanges));

    it("holds the source's glyphs of its code points unchanged at every weight", async () => {
      const built = await buildFace(uiRoot, face);
      expect(Array.from(built.subarray(0, 4), (byte) => String.fromCharCode(byte)).join("")).toBe("wOF2");
      const result = fontOf(await convert(built, "truetype"));
      const sources = await sourceFonts(face.source);

      const available = new Set<number>();
      for (const source of sources) {
        for (const point of source.face.collectUnicodes()) if (kept.has(point)) available.add(point);
      }
      expect(Array.from(result.face.collectUnicodes()).sort((a, b) => a - b)).toEqual(
        Array.from(available).sort((a, b) => a - b),
      );
      expect(result.face.getAxisInfos()).toEqual(sources[0]?.face.getAxisInfos());

      const differences: string[] = [];
      for (const weight of [100, 300, 500, 700, 900]) {
        for (const font of [result, ...sources]) font.setVariations([new hb.Variation("wght", weight)]);
        for (const point of available) {
          const source = sources.find((font) => font.nominalGlyph(point) !== undefined);
          const from = source?.nominalGlyph(point) ?? 0;
          const to = result.nominalGlyph(point) ?? 0;
          if (result.glyphToPath(to) !== source?.glyphToPath(from))
            differences.push(`U+${point.toString(16)} outline @${weight}`);
          if (result.glyphHAdvance(to) !== source?.glyphHAdvance(from))
            differences.push(`U+${point.toString(16)} advance @${weight}`);
        }
      }
      expect(differences).toEqual([]);
    });
  },
);
