import { describe, expect, it } from "vitest";
import {
  apiBaseUrlProblem,
  appEnvironments,
  buildSettings,
  BuildSettingsError,
  computeBuildSettings,
  type AppEnv,
} from "./buildSettings";

const trailingSlash = "must not end with '/'";
const notHttps = "must be https, or http on localhost for development";
const credentials = "must not carry credentials";

describe("apiBaseUrlProblem", () => {
  const cases: Array<[AppEnv, string, string | null]> = [
    ["development", "http://localhost:3022", null],
    ["development", "https://desk.example.com", null],
    ["production", "https://desk.example.com", null],
    ["preview", "https://preview.example.com:8443", null],
    // Rule 1 wins over every later rule.
    ["development", "http://localhost:3022/", trailingSlash],
    ["production", "https://desk.example.com/", trailingSlash],
    ["production", "ftp://user:pw@example.com/", trailingSlash],
    // Rule 2: https, or http on localhost with a port.
    ["development", "http://localhost", notHttps],
    ["development", "http://localhost:80", notHttps],
    ["development", "http://127.0.0.1:3022", notHttps],
    ["development", "http://desk.example.com:3022", notHttps],
    ["development", "ws://localhost:3022", notHttps],
    ["development", "HTTPS://desk.example.com", notHttps],
    ["development", "desk.example.com", notHttps],
    // Rule 3: parses, with no user name or password.
    ["development", "https://writer@desk.example.com", credentials],
    ["development", "https://:secret@desk.example.com", credentials],
    ["development", "http://writer:secret@localhost:3022", credentials],
    ["production", "https://exa mple.com", credentials],
    // Rule 4: only development may use http.
    ["preview", "http://localhost:3022", "a preview build must use https."],
    ["production", "http://localhost:3022", "a production build must use https."],
  ];

  it.each(cases)("%s %s → %s", (appEnv, url, reason) => {
    expect(apiBaseUrlProblem(appEnv, url)).toBe(reason);
  });
});

describe("computeBuildSettings", () => {
  it.each(appEnvironments)("accepts %s with an https origin", (appEnv) => {
    expect(computeBuildSettings(appEnv, "https://desk.example.com")).toEqual({
      appEnv,
      apiBaseUrl: "https://desk.example.com",
      isDev: appEnv === "development",
      appVersion: "1.0.0",
    });
  });

  const failures: Array<[string, string, string]> = [
    [
      "staging",
      "https://desk.example.com",
      'Invalid build setting appEnv "staging": must be one of development, preview, production',
    ],
    ["", "https://desk.example.com", 'Invalid build setting appEnv "": must be one of development, preview, production'],
    [
      "Production",
      "https://desk.example.com",
      'Invalid build setting appEnv "Production": must be one of development, preview, production',
    ],
    ["development", "http://localhost/", `Invalid build setting apiBaseUrl "http://localhost/": ${trailingSlash}`],
    ["development", "http://localhost", `Invalid build setting apiBaseUrl "http://localhost": ${notHttps}`],
    [
      "production",
      "http://localhost:3022",
      'Invalid build setting apiBaseUrl "http://localhost:3022": a production build must use https.',
    ],
    ["development", 'https://a"b@x.example', `Invalid build setting apiBaseUrl "https://a\\"b@x.example": ${credentials}`],
  ];

  it.each(failures)("stops on env %j with %j", (appEnv, url, message) => {
    let thrown: unknown;
    try {
      computeBuildSettings(appEnv, url);
    } catch (error) {
      thrown = error;
    }
    expect(thrown).toBeInstanceOf(BuildSettingsError);
    expect((thrown as Error).message).toBe(message);
  });

  it("carries the setting, value and reason on the error", () => {
    expect(() => computeBuildSettings("production", "http://localhost:3022")).toThrow(
      expect.objectContaining({
        setting: "apiBaseUrl",
        value: "http://localhost:3022",
        reason: "a production build must use https.",
      }),
    );
  });
});

describe("buildSettings", () => {
  it("reads the compiled-in defaults of a build with no environment set", () => {
    expect(buildSettings()).toEqual({
      appEnv: "development",
      apiBaseUrl: "http://localhost:3022",
      isDev: true,
      appVersion: "1.0.0",
    });
    expect(Object.isFrozen(buildSettings())).toBe(true);
  });
});
