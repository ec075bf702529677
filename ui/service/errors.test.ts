// @vitest-environment node
import { describe, expect, it } from "vitest";
import { DeskApiError, TransportError, apiFailureKind, parseRetryAfter, readEnvelope } from "./errors";
import { envelope } from "./recordFixtures";

const now = Date.parse("2025-03-01T10:00:00Z");

describe("parseRetryAfter", () => {
  it.each([
    ["120", 120000],
    [" 7 ", 7000],
    ["0", 0],
    ["Sat, 01 Mar 2025 10:00:10 GMT", 10000],
    ["Sat, 01 Mar 2025 09:59:00 GMT", 0],
    ["soon", null],
    ["", null],
    ["   ", null],
    [null, null],
  ])("%j gives %j", (value, expected) => {
    expect(parseRetryAfter(value, now)).toBe(expected);
  });
});

describe("DeskApiError", () => {
  it.each([
    ["network", null, true],
    ["timeout", null, true],
    ["rate_limited", 429, true],
    ["retry_later", 409, true],
    ["server_error", null, true],
    ["unknown", 502, true],
    ["unknown", 418, false],
    ["not_found", 404, false],
    ["unauthorized", 401, false],
    ["capped", 403, false],
  ] as const)("%s with status %j is retryable: %j", (code, status, retryable) => {
    const error = new DeskApiError(code, { status });
    expect(error.retryable).toBe(retryable);
    expect(error.message).toBe(code);
    expect(error.name).toBe("DeskApiError");
    expect(error).toBeInstanceOf(Error);
  });

  it("reads absent details as null", () => {
    const error = new DeskApiError("capped", { status: 403, cap: "projects" });
    expect(error).toMatchObject({
      status: 403,
      cap: "projects",
      reason: null,
      projectId: null,
      field: null,
      rev: null,
      line: null,
      retryAfterMs: null,
    });
  });
});

describe("TransportError", () => {
  it.each([
    ["network", true],
    ["timeout", true],
    ["http_5xx", true],
    ["http_4xx", false],
    ["unauthorized", false],
    ["unknown", false],
  ] as const)("%s is retryable: %j", (kind, retryable) => {
    const error = new TransportError(kind, "x");
    expect(error.retryable).toBe(retryable);
    expect(error.name).toBe("TransportError");
  });
});

describe("apiFailureKind", () => {
  it.each([
    [new DeskApiError("network"), "network"],
    [new DeskApiError("timeout"), "timeout"],
    [new DeskApiError("unauthorized", { status: 401 }), "unauthorized"],
    [new DeskApiError("server_error", { status: 503 }), "http_5xx"],
    [new DeskApiError("capped", { status: 403 }), "http_4xx"],
    [new DeskApiError("unknown", { status: 200 }), "unknown"],
    [new DeskApiError("invalid_request"), "unknown"],
  ])("%s", (error, kind) => {
    expect(apiFailureKind(error)).toBe(kind);
  });
});

describe("readEnvelope", () => {
  it.each([
    ["a listed code", envelope("capped", { cap: "projects", unexpected: 1 }), "capped"],
    ["a code outside the list", envelope("teapot"), null],
    ["no message", { error: { code: "capped" } }, null],
    ["a cap outside its list", envelope("capped", { cap: "pages" }), null],
    ["a reason over 40 characters", envelope("capped", { reason: "r".repeat(41) }), null],
    ["not an object", "<html>", null],
    ["nothing", undefined, null],
  ])("%s", (_, body, code) => {
    expect(readEnvelope(body)?.code ?? null).toBe(code);
  });
});
