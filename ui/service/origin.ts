// The one rule every client of the service checks its base origin against
// when it is built. A failure is a programming error in the build, so it is
// thrown as a plain Error with a fixed text rather than a service error.

/** Hosts that may be reached over plain http (10.0.2.2 is an emulator's host loopback). */
export const loopbackHosts: readonly string[] = ["localhost", "127.0.0.1", "10.0.2.2", "[::1]"];

export const baseOriginMessages = {
  notAbsolute: "createHttpTransport: baseUrl must be an absolute origin",
  notBare: "createHttpTransport: baseUrl must be a bare origin (no path)",
  trailingSlash: "createHttpTransport: baseUrl must not end with '/'",
  notHttps: "createHttpTransport: baseUrl must be https (http only for loopback hosts)",
} as const;

/** The message of the first rule baseUrl breaks, or null when it is a usable origin. */
export function baseOriginProblem(baseUrl: string): string | null {
  let parsed: URL;
  try {
    parsed = new URL(baseUrl);
  } catch {
    return baseOriginMessages.notAbsolute;
  }
  // URL drops an empty "?" or "#", so the raw text is checked as well; user
  // information is no part of an origin either.
  const hasExtras =
    parsed.search !== "" ||
    parsed.hash !== "" ||
    baseUrl.includes("?") ||
    baseUrl.includes("#") ||
    parsed.username !== "" ||
    parsed.password !== "";
  if (parsed.pathname !== "/" || hasExtras) return baseOriginMessages.notBare;
  if (baseUrl.endsWith("/")) return baseOriginMessages.trailingSlash;
  const secure = parsed.protocol === "https:";
  const loopbackHttp = parsed.protocol === "http:" && loopbackHosts.includes(parsed.hostname);
  if (!secure && !loopbackHttp) return baseOriginMessages.notHttps;
  return null;
}

/** Throws an Error with the rule's text when baseUrl is not a usable service origin. */
export function assertBaseOrigin(baseUrl: string): void {
  const problem = baseOriginProblem(baseUrl);
  if (problem !== null) throw new Error(problem);
}
