// The build settings: fixed when the interface is built, one object read
// everywhere. An invalid setting stops the boot before anything is drawn.

export const appEnvironments = ["development", "preview", "production"] as const;
export type AppEnv = (typeof appEnvironments)[number];

export interface BuildSettings {
  /** Which service the build talks to. */
  appEnv: AppEnv;
  /** Base of every service request: an origin without a trailing "/". */
  apiBaseUrl: string;
  /** Turns contract violations into thrown errors. */
  isDev: boolean;
  /** Reported in the telemetry context and the About box. */
  appVersion: string;
}

export const appVersion = "1.0.0";

/** A setting that stops the boot; the message names it, its value and why. */
export class BuildSettingsError extends Error {
  constructor(
    readonly setting: "appEnv" | "apiBaseUrl",
    readonly value: string,
    readonly reason: string,
  ) {
    super(`Invalid build setting ${setting} ${JSON.stringify(value)}: ${reason}`);
    this.name = "BuildSettingsError";
  }
}

function isAppEnv(value: string): value is AppEnv {
  return (appEnvironments as readonly string[]).includes(value);
}

function parseUrl(text: string): URL | null {
  try {
    return new URL(text);
  } catch {
    return null;
  }
}

/**
 * Checks an API base URL for the given environment. Returns null when it is
 * acceptable, else the reason of the first rule it breaks.
 */
export function apiBaseUrlProblem(appEnv: AppEnv, url: string): string | null {
  if (url.endsWith("/")) return "must not end with '/'";

  const parsed = parseUrl(url);
  const isLocalHttp = url.startsWith("http:") && parsed !== null && parsed.hostname === "localhost" && parsed.port !== "";
  if (!url.startsWith("https://") && !isLocalHttp) {
    return "must be https, or http on localhost for development";
  }

  if (parsed === null || parsed.username !== "" || parsed.password !== "") {
    return "must not carry credentials";
  }

  if (appEnv !== "development" && !url.startsWith("https://")) {
    return `a ${appEnv} build must use https.`;
  }
  return null;
}

/**
 * Computes the settings from the compiled-in environment name and service
 * origin. Throws BuildSettingsError for an unknown environment or an API
 * base URL that fails its checks.
 */
export function computeBuildSettings(environment: string, serviceOrigin: string): BuildSettings {
  if (!isAppEnv(environment)) {
    throw new BuildSettingsError("appEnv", environment, `must be one of ${appEnvironments.join(", ")}`);
  }
  const problem = apiBaseUrlProblem(environment, serviceOrigin);
  if (problem !== null) throw new BuildSettingsError("apiBaseUrl", serviceOrigin, problem);
  return {
    appEnv: environment,
    apiBaseUrl: serviceOrigin,
    isDev: environment === "development",
    appVersion,
  };
}

let settings: BuildSettings | null = null;

/** The settings of this build; throws BuildSettingsError when they are invalid. */
export function buildSettings(): BuildSettings {
  settings ??= Object.freeze(computeBuildSettings(__KOVANI_APP_ENV__, __KOVANI_SERVICE_ORIGIN__));
  return settings;
}
