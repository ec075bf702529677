import { describe, expect, it } from "vitest";
import { devicePhrase, platformKindFromUserAgent, shortcutLabel, type PlatformKind } from "./platformKind";

const userAgents: Array<[string, PlatformKind]> = [
  [
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) QtWebEngine/6.4.2 Chrome/102.0.5005.177 Safari/537.36",
    "windows",
  ],
  ["Mozilla/5.0 (windows nt 6.1) AppleWebKit/537.36", "windows"],
  [
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) QtWebEngine/6.4.2 Chrome/102.0.5005.177 Safari/537.36",
    "macos",
  ],
  ["Mozilla/5.0 (Macintosh) AppleWebKit/605.1.15", "macos"],
  ["Something Mac OS X Something", "macos"],
  [
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) QtWebEngine/6.4.2 Chrome/102.0.5005.177 Safari/537.36",
    "other",
  ],
  ["Mozilla/5.0 (X11; CrOS x86_64 14541.0.0)", "other"],
  ["", "other"],
  // Windows is looked for first.
  ["Windows; Macintosh", "windows"],
];

describe("platformKindFromUserAgent", () => {
  it.each(userAgents)("%j → %s", (userAgent, kind) => {
    expect(platformKindFromUserAgent(userAgent)).toBe(kind);
  });
});

describe("shortcutLabel and devicePhrase", () => {
  const platforms: Array<[PlatformKind, string, string, string]> = [
    ["windows", "\\", "Ctrl+\\", "On this PC"],
    ["macos", "\\", "⌘\\", "On this Mac"],
    ["other", "K", "Ctrl+K", "On this computer"],
  ];

  it.each(platforms)("on %s", (kind, key, label, phrase) => {
    expect(shortcutLabel(key, kind)).toBe(label);
    expect(devicePhrase(kind)).toBe(phrase);
  });
});
