import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";
import { buildDefines } from "./buildEnv.ts";
import { fontSubsetPlugin, fontPublicDir } from "./assets/fonts/fontSubsetPlugin.ts";

const uiRoot = fileURLToPath(new URL(".", import.meta.url));

export default defineConfig({
  root: fileURLToPath(new URL("./assets", import.meta.url)),
  // The host serves the files under its own scheme and answers unknown
  // paths with index.html, so every URL must be absolute from "/".
  base: "/",
  // The subset fonts and their licences are generated into this folder and
  // copied to dist/ as they are (/fonts/...).
  publicDir: fontPublicDir(uiRoot),
  define: buildDefines(process.env),
  resolve: {
    // The start page lives in assets/ (the root) and names its script as
    // /app/main.tsx, which is outside the root: point it at the sources.
    alias: [{ find: /^\/app\//, replacement: fileURLToPath(new URL("./app/", import.meta.url)) }],
  },
  plugins: [fontSubsetPlugin(uiRoot)],
  build: {
    outDir: fileURLToPath(new URL("./dist", import.meta.url)),
    emptyOutDir: true,
    target: "chrome102",
    // The content policy allows no inline script, and the polyfill is one.
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    rolldownOptions: {
      onwarn(warning, warn) {
        // react-router marks its modules "use client", which means nothing here.
        if (warning.code === "MODULE_LEVEL_DIRECTIVE") return;
        warn(warning);
      },
    },
  },
  server: {
    port: 1420,
    strictPort: true,
    hmr: { port: 1421 },
  },
});
