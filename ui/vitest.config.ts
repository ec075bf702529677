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
      "controls/**/*.test.{ts,tsx}",
      "assets/**/*.test.ts",
    ],
    restoreMocks: true,
    // Fills the one browser API the controls' library needs and jsdom lacks.
    setupFiles: ["./controls/testEnvironment.ts"],
    // The stylesheet tests read kovani.css and tokens.css with ?raw, which is empty unless CSS is processed.
    css: { include: [/(kovani|tokens)\.css/] },
  },
});
