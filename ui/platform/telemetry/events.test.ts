// @vitest-environment node
import { describe, expect, it } from "vitest";
import { eventTime, telemetryEventSchema } from "./events";

const ts = "2025-03-01T10:00:00.000Z";

describe("telemetryEventSchema", () => {
  it.each<[string, object, boolean]>([
    ["app_open", { event: "app_open", coldStart: true }, true],
    ["app_background", { event: "app_background" }, true],
    ["app_error without area", { event: "app_error", name: "storage_io", fatal: true }, true],
    ["app_error with an area of 65 characters", { event: "app_error", name: "x", fatal: true, area: "a".repeat(65) }, false],
    ["sync_save_ok", { event: "sync_save_ok", outcome: "saved", latencyMs: 12, queueDepth: 0, attempts: 1 }, true],
    [
      "sync_save_ok with 0 attempts",
      { event: "sync_save_ok", outcome: "noop", latencyMs: 12, queueDepth: 0, attempts: 0 },
      false,
    ],
    [
      "sync_save_ok with a fractional latency",
      { event: "sync_save_ok", outcome: "saved", latencyMs: 1.5, queueDepth: 0, attempts: 1 },
      false,
    ],
    [
      "sync_save_ok with the outcome conflict",
      { event: "sync_save_ok", outcome: "conflict", latencyMs: 1, queueDepth: 0, attempts: 1 },
      false,
    ],
    ["sync_save_conflict", { event: "sync_save_conflict", preserved: false, latencyMs: 0 }, true],
    ["sync_save_failed", { event: "sync_save_failed", errorKind: "storage", attempts: 2, willRetry: true }, true],
    [
      "sync_save_failed with an unknown kind",
      { event: "sync_save_failed", errorKind: "disk", attempts: 2, willRetry: true },
      false,
    ],
    ["sync_pull_ok", { event: "sync_pull_ok", documents: 3, latencyMs: 40 }, true],
    ["sync_pull_ok with negative documents", { event: "sync_pull_ok", documents: -1, latencyMs: 40 }, false],
    ["sync_pull_failed", { event: "sync_pull_failed", errorKind: "timeout" }, true],
    ["sync_conflict_resolved", { event: "sync_conflict_resolved", choice: "keep_server" }, true],
    ["sync_queue_depth", { event: "sync_queue_depth", depth: 2, oldestPendingMs: 900 }, true],
    ["sync_gone", { event: "sync_gone", hidden: 1, markedGone: 0, pruned: 2 }, true],
    ["sync_gone without pruned", { event: "sync_gone", hidden: 1, markedGone: 0 }, false],
    ["sync_recovered", { event: "sync_recovered", replayed: 0 }, true],
    [
      "tool_run",
      { event: "tool_run", toolKey: "poem-rater", outcome: "timed_out", cached: false, cost: 2, latencyMs: 900 },
      true,
    ],
    [
      "tool_run with a key of 65 characters",
      { event: "tool_run", toolKey: "k".repeat(65), outcome: "ok", cached: false, cost: 0, latencyMs: 1 },
      false,
    ],
    ["api_failure", { event: "api_failure", endpoint: "/api/v1/desk/drafts/:id", status: 0, errorKind: "network" }, true],
    ["api_failure with status 600", { event: "api_failure", endpoint: "/x", status: 600, errorKind: "http_5xx" }, false],
    [
      "api_failure with an endpoint of 129 characters",
      { event: "api_failure", endpoint: "e".repeat(129), status: 500, errorKind: "http_5xx" },
      false,
    ],
  ])("%s", (_name, fields, valid) => {
    expect(telemetryEventSchema.safeParse({ ts, ...fields }).success).toBe(valid);
  });

  it.each([
    ["a time with an offset", "2025-03-01T12:00:00+02:00", true],
    ["a time without a zone", "2025-03-01T10:00:00", false],
    ["a day", "2025-03-01", false],
  ])("takes %s as ts: %s", (_name, time, valid) => {
    expect(telemetryEventSchema.safeParse({ ts: time, event: "app_background" }).success).toBe(valid);
  });

  it("stamps events in UTC with Z", () => {
    const stamp = eventTime(new Date(Date.UTC(2025, 2, 1, 10, 0, 0)));
    expect(stamp).toBe("2025-03-01T10:00:00.000Z");
    expect(telemetryEventSchema.safeParse({ ts: stamp, event: "app_background" }).success).toBe(true);
  });
});
