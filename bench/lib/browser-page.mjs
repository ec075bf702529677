// What the browser benchmarks share: Debian's Chromium with the flags this machine needs, a
// page built with Vite from a folder outside ui/ (using ui/'s packages), served from memory.
import { readFile } from "node:fs/promises";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const uiDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../ui");

export const CHROMIUM = "/usr/bin/chromium";
export const CHROMIUM_FLAGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];
// Pages are served from memory under this origin; nothing goes on the network.
export const PAGE_ORIGIN = "http://localhost";

const uiRequire = createRequire(path.join(uiDir, "package.json"));

/** Resolves a package from ui/node_modules, or stops the benchmark saying how to get it. */
export function fromUi(name, benchName) {
  try {
    return uiRequire.resolve(name);
  } catch {
    console.error(`${benchName}: ${name} is missing in ui/node_modules; run 'make build' first.`);
    process.exit(1);
  }
}

/** Builds the page in `pageDir` into `outDir` for the host's Chromium (chrome102). */
export async function buildPage(pageDir, workDir, outDir, benchName) {
  const { build } = await import(pathToFileURL(fromUi("vite", benchName)).href);
  await build({
    configFile: false,
    root: pageDir,
    cacheDir: path.join(workDir, "vite"),
    logLevel: "warn",
    build: { outDir, emptyOutDir: true, target: "chrome102", modulePreload: { polyfill: false } },
    // The build settings the desk's views read, as a development build has them (ui/buildEnv.ts).
    define: { __KOVANI_APP_ENV__: JSON.stringify("development"), __KOVANI_SERVICE_ORIGIN__: JSON.stringify("http://localhost:3022") },
    plugins: [
      {
        // The page lives outside ui/ but uses ui/'s packages.
        name: "packages-from-ui",
        enforce: "pre",
        resolveId(source, importer, options) {
          if (!importer || !importer.startsWith(pageDir) || /^[./\0]/.test(source)) return null;
          return this.resolve(source, path.join(uiDir, "package.json"), { ...options, skipSelf: true });
        },
      },
    ],
  });
}

const contentTypes = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };

/** Serves `outDir` to a Playwright page under PAGE_ORIGIN, cross-origin isolated. */
export async function servePage(page, outDir) {
  await page.route(`${PAGE_ORIGIN}/**`, async (route) => {
    const name = new URL(route.request().url()).pathname;
    const file = path.join(outDir, name === "/" ? "index.html" : name);
    const body = file.startsWith(outDir) ? await readFile(file).catch(() => null) : null;
    if (!body) return route.fulfill({ status: 404 });
    await route.fulfill({
      body,
      contentType: contentTypes[path.extname(file)] ?? "application/octet-stream",
      // Cross-origin isolation gives the page's clock its fine resolution.
      headers: { "Cross-Origin-Opener-Policy": "same-origin", "Cross-Origin-Embedder-Policy": "require-corp" },
    });
  });
}

export const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
