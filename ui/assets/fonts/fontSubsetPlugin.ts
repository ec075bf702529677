import { createHash } from "node:crypto";
import { existsSync } from "node:fs";
import { mkdir, readFile, rename, rm, writeFile } from "node:fs/promises";
import { createRequire } from "node:module";
import path from "node:path";
import subsetFont from "subset-font";
import type { Plugin } from "vite";
import { fontFaces, latinCodePoints, type FontFaceSource } from "./fontFaces.ts";

// Subsetting the variable fonts takes seconds, so the result is kept under
// node_modules/.cache and rebuilt only when a source font, a licence, the
// code point list, this build code or the subsetter changes.

function cacheDir(uiRoot: string): string {
  return path.join(uiRoot, "node_modules", ".cache", "kovani-fonts");
}

/** The folder Vite serves and copies as the site root: it holds fonts/ only. */
export function fontPublicDir(uiRoot: string): string {
  return path.join(cacheDir(uiRoot), "public");
}

function packageVersion(uiRoot: string, name: string): string {
  const require = createRequire(path.join(uiRoot, "package.json"));
  const manifest = require(`${name}/package.json`) as { version: string };
  return manifest.version;
}

const buildCode = ["fontFaces.ts", "fontSubsetPlugin.ts"];

async function cacheKey(uiRoot: string): Promise<string> {
  const hash = createHash("sha256");
  hash.update(`subset-font ${packageVersion(uiRoot, "subset-font")}\n`);
  for (const file of buildCode) hash.update(await readFile(path.join(uiRoot, "assets", "fonts", file)));
  for (const face of fontFaces) {
    for (const source of [face.source, face.licence]) {
      hash.update(`\n${source}\n`);
      hash.update(await readFile(path.join(uiRoot, "node_modules", source)));
    }
  }
  return hash.digest("hex");
}

function expectedFiles(publicDir: string): string[] {
  return fontFaces.flatMap((face) => [
    path.join(publicDir, "fonts", face.fileName),
    path.join(publicDir, "fonts", "LICENSES", face.licenceFileName),
  ]);
}

/** The served woff2 file of one face: its source cut to its code points, axes kept. */
export async function buildFace(uiRoot: string, face: FontFaceSource): Promise<Buffer> {
  const codePoints = latinCodePoints(face.codePointRanges);
  const font = await readFile(path.join(uiRoot, "node_modules", face.source));
  return subsetFont(font, String.fromCodePoint(...codePoints), { targetFormat: "woff2" });
}

/**
 * Makes sure fontPublicDir(uiRoot) holds every face and every licence text.
 * Throws when a source font or licence is missing.
 */
export async function ensureSubsetFonts(uiRoot: string, log: (line: string) => void = () => {}): Promise<void> {
  const key = await cacheKey(uiRoot);
  const publicDir = fontPublicDir(uiRoot);
  const keyFile = path.join(cacheDir(uiRoot), "key");
  const cachedKey = existsSync(keyFile) ? await readFile(keyFile, "utf8") : "";
  if (cachedKey === key && expectedFiles(publicDir).every((file) => existsSync(file))) return;

  log("subsetting the interface fonts");
  const staging = `${publicDir}.staging`;
  await rm(staging, { recursive: true, force: true });
  await mkdir(path.join(staging, "fonts", "LICENSES"), { recursive: true });
  for (const face of fontFaces) {
    await writeFile(path.join(staging, "fonts", face.fileName), await buildFace(uiRoot, face));
    const licence = await readFile(path.join(uiRoot, "node_modules", face.licence));
    await writeFile(path.join(staging, "fonts", "LICENSES", face.licenceFileName), licence);
  }
  await rm(publicDir, { recursive: true, force: true });
  await rename(staging, publicDir);
  await writeFile(keyFile, key);
}

/** Generates the fonts before Vite reads its public folder. */
export function fontSubsetPlugin(uiRoot: string): Plugin {
  return {
    name: "kovani-font-subset",
    async config() {
      await ensureSubsetFonts(uiRoot, (line) => console.log(`[fonts] ${line}`));
    },
  };
}
