// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createTelemetryContext, makeLaunchId, platformOf, telemetryContextSchema } from "./context";

describe("platformOf", () => {
  it.each([
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 QtWebEngine/6.4.2 Chrome/102.0.5005.177", "windows"],
    ["something WINDOWS something", "windows"],
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 13_4) AppleWebKit/537.36 QtWebEngine/6.4.2", "macos"],
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 QtWebEngine/6.4.2", "macos"],
    ["", "macos"],
  ])("reads %j as %s", (userAgent, platform) => {
    expect(platformOf(userAgent)).toBe(platform);
  });
});

describe("makeLaunchId", () => {
  it("uses the UUID maker when there is one", () => {
    expect(makeLaunchId({ randomUUID: () => "3f1c9a52-7e0b-4d7a-9c1e-5b2f8d6a4e10" })).toBe(
      "3f1c9a52-7e0b-4d7a-9c1e-5b2f8d6a4e10",
    );
  });

  it.each([0, 0.5, 0.999999])("falls back to the time and 8 random characters (random %s)", (value) => {
    const now = 1_740_823_200_000;
    const id = makeLaunchId({ now: () => now, random: () => value });
    const digit = Math.floor(value * 36).toString(36);
    expect(id).toBe(`launch-${now.toString(36)}${digit.repeat(8)}`);
    expect(telemetryContextSchema.shape.launchId.safeParse(id).success).toBe(true);
  });
});

describe("createTelemetryContext", () => {
  it("describes the run, not yet signed in", () => {
    const context = createTelemetryContext({
      env: "preview",
      appVersion: "1.0.0",
      userAgent: "Mozilla/5.0 (Windows NT 10.0)",
      randomUUID: () => "3f1c9a52-7e0b-4d7a-9c1e-5b2f8d6a4e10",
    });
    expect(context).toEqual({
      platform: "windows",
      env: "preview",
      appVersion: "1.0.0",
      build: "dev",
      launchId: "3f1c9a52-7e0b-4d7a-9c1e-5b2f8d6a4e10",
      signedIn: false,
    });
    expect(telemetryContextSchema.safeParse(context).success).toBe(true);
  });

  it.each<[string, object]>([
    ["an unknown member", { extra: 1 }],
    ["a launch id of 7 characters", { launchId: "abcdefg" }],
    ["an app version of 33 characters", { appVersion: "v".repeat(33) }],
    ["the platform linux", { platform: "linux" }],
  ])("has a strict contract: refuses %s", (_name, change) => {
    const context = createTelemetryContext({ env: "production", appVersion: "1.0.0", userAgent: "" });
    expect(telemetryContextSchema.safeParse(context).success).toBe(true);
    expect(telemetryContextSchema.safeParse({ ...context, ...change }).success).toBe(false);
  });
});
