// Platform functions shared by many views: which desktop the web view runs
// on, how shortcuts are written there, and how "this device" is called.

export type PlatformKind = "windows" | "macos" | "other";

export function platformKindFromUserAgent(userAgent: string): PlatformKind {
  if (/Windows/i.test(userAgent)) return "windows";
  if (/Mac OS X|Macintosh/i.test(userAgent)) return "macos";
  return "other";
}

/** The platform of the web view this interface runs in. */
export function platformKind(): PlatformKind {
  return platformKindFromUserAgent(navigator.userAgent);
}

/** "⌘K" on macOS, "Ctrl+K" elsewhere. */
export function shortcutLabel(key: string, kind: PlatformKind = platformKind()): string {
  return kind === "macos" ? `⌘${key}` : `Ctrl+${key}`;
}

/** How views name the device the desk is kept on. */
export function devicePhrase(kind: PlatformKind = platformKind()): string {
  switch (kind) {
    case "windows":
      return "On this PC";
    case "macos":
      return "On this Mac";
    case "other":
      return "On this computer";
  }
}
