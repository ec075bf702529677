import { z } from "zod";
import { appEnvironments } from "../buildSettings";

// What describes this run of the program in every batch.

export const telemetryContextSchema = z.strictObject({
  app: z.enum(["kovani", "orvane"]).optional(),
  platform: z.enum(["ios", "android", "macos", "windows", "web"]),
  env: z.enum(appEnvironments),
  appVersion: z.string().max(32),
  build: z.string().max(32),
  osVersion: z.string().max(32).optional(),
  launchId: z.string().min(8).max(64),
  signedIn: z.boolean(),
});
export type TelemetryContext = z.infer<typeof telemetryContextSchema>;

export interface ContextSources {
  env: TelemetryContext["env"];
  appVersion: string;
  /** The web view's user agent. */
  userAgent: string;
  /** A random UUID maker, when the web view has one. */
  randomUUID?: (() => string) | undefined;
  now?: () => number;
  /** A random number in [0, 1). */
  random?: () => number;
}

/** The host only runs on Windows and macOS; anything not Windows is treated as a Mac. */
export function platformOf(userAgent: string): "windows" | "macos" {
  return /windows/i.test(userAgent) ? "windows" : "macos";
}

/** A random UUID, or "launch-" + the time in base 36 + 8 random base-36 characters. */
export function makeLaunchId(sources: Pick<ContextSources, "randomUUID" | "now" | "random">): string {
  if (sources.randomUUID !== undefined) return sources.randomUUID();
  const random = sources.random ?? Math.random;
  let suffix = "";
  for (let i = 0; i < 8; i++) suffix += Math.floor(random() * 36).toString(36);
  return `launch-${(sources.now ?? Date.now)().toString(36)}${suffix}`;
}

/** The context at start: not signed in. */
export function createTelemetryContext(sources: ContextSources): TelemetryContext {
  return {
    platform: platformOf(sources.userAgent),
    env: sources.env,
    appVersion: sources.appVersion,
    build: "dev",
    launchId: makeLaunchId(sources),
    signedIn: false,
  };
}
