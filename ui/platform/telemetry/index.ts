// Telemetry: typed events checked against their contracts and a list of
// forbidden keys, kept in memory by one recorder per run.
export { MAX_KEPT_EVENTS, createTelemetryRecorder, telemetry, type RecorderOptions, type TelemetryRecorder } from "./recorder";
export {
  BATCH_MAX_EVENTS,
  appErrorNames,
  eventTime,
  telemetryBatchSchema,
  telemetryErrorKinds,
  telemetryEventSchema,
  type AppErrorName,
  type TelemetryBatch,
  type TelemetryErrorKind,
  type TelemetryEvent,
  type TelemetryEventType,
} from "./events";
export {
  createTelemetryContext,
  makeLaunchId,
  platformOf,
  telemetryContextSchema,
  type ContextSources,
  type TelemetryContext,
} from "./context";
export { FORBIDDEN_KEY_SCAN_DEPTH, TELEMETRY_FORBIDDEN_KEYS, carriesForbiddenKey } from "./forbiddenKeys";
