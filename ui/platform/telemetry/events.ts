import { z } from "zod";
import { telemetryContextSchema } from "./context";

// The event vocabulary. Each type is a strict object: a member not listed
// fails the contract, so nothing unplanned can ride along on an event.

/** Why a call failed, as events report it. */
export const telemetryErrorKinds = ["network", "timeout", "unauthorized", "http_4xx", "http_5xx", "storage", "unknown"] as const;
export type TelemetryErrorKind = (typeof telemetryErrorKinds)[number];

/** The names `app_error` is recorded with across the interface. */
export const appErrorNames = [
  "menu_install_failed",
  "close_send_timed_out",
  "storage_owner_mismatch",
  "storage_unreadable",
  "storage_corrupt",
  "storage_io",
  "engine_start_failed",
  "storage_quarantined",
  "storage_dropped_ops",
  "storage_write_failed",
  "unsupported_document_write_refused",
  "post_commit_step_failed",
  "telemetry_forbidden_key",
] as const;
export type AppErrorName = (typeof appErrorNames)[number];

const count = z.int().min(0);
const latencyMs = count;
const errorKind = z.enum(telemetryErrorKinds);

function eventOf<T extends string, S extends z.ZodRawShape>(event: T, fields: S) {
  return z.strictObject({ ts: z.iso.datetime({ offset: true }), event: z.literal(event), ...fields });
}

export const telemetryEventSchema = z.discriminatedUnion("event", [
  eventOf("app_open", { coldStart: z.boolean() }),
  eventOf("app_background", {}),
  eventOf("app_error", { name: z.string().max(64), fatal: z.boolean(), area: z.string().max(64).optional() }),
  eventOf("sync_save_ok", {
    outcome: z.enum(["saved", "noop"]),
    latencyMs,
    queueDepth: count,
    attempts: z.int().min(1),
  }),
  eventOf("sync_save_conflict", { preserved: z.boolean(), latencyMs }),
  eventOf("sync_save_failed", { errorKind, attempts: z.int().min(1), willRetry: z.boolean() }),
  eventOf("sync_pull_ok", { documents: count, latencyMs }),
  eventOf("sync_pull_failed", { errorKind }),
  eventOf("sync_conflict_resolved", { choice: z.enum(["keep_mine", "keep_server"]) }),
  eventOf("sync_queue_depth", { depth: count, oldestPendingMs: count }),
  eventOf("sync_gone", { hidden: count, markedGone: count, pruned: count }),
  eventOf("sync_recovered", { replayed: count }),
  eventOf("tool_run", {
    toolKey: z.string().max(64),
    outcome: z.enum(["ok", "refused", "failed", "cancelled", "timed_out", "unavailable"]),
    cached: z.boolean(),
    cost: count,
    latencyMs,
  }),
  eventOf("api_failure", { endpoint: z.string().max(128), status: z.int().min(0).max(599), errorKind }),
]);
export type TelemetryEvent = z.infer<typeof telemetryEventSchema>;
export type TelemetryEventType = TelemetryEvent["event"];

/** Most events a batch holds. */
export const BATCH_MAX_EVENTS = 200;

/** What a destination would receive. */
export const telemetryBatchSchema = z.strictObject({
  contractVersion: z.literal(1),
  context: telemetryContextSchema,
  events: z.array(telemetryEventSchema).max(BATCH_MAX_EVENTS),
});
export type TelemetryBatch = z.infer<typeof telemetryBatchSchema>;

/** The time stamp events carry: now, in UTC with "Z". */
export function eventTime(now: Date = new Date()): string {
  return now.toISOString();
}
