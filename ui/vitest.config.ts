import { defineConfig } from "vitest/config";
import { buildDefines } from "./buildEnv.ts";

export default defineConfig({
  // Tests see the default build settings whatever the shell exports.
  define: buildDefines({}),
  test: {
    environment: "jsdom",
    include: [
      "platform/**/*.test.{ts,tsx}",
      "app/**/*.test.{ts,tsx}",
      "service/**/*.test.{ts,tsx}",
      "sync/**/*.test.{ts,tsx}",
      "desk/**/*.test.{ts,tsx}",
      "inspector/**/*.test.{ts,tsx}",
      "assets/**/*.test.ts",
    ],
    restoreMocks: true,
    // The stylesheet tests read kovani.css?raw, which is empty unless CSS is processed.
    css: { include: [/kovani\.css/] },
  },
});
