import { buildSettings } from "../buildSettings";
import { createTelemetryContext, type TelemetryContext } from "./context";
import { BATCH_MAX_EVENTS, telemetryBatchSchema, telemetryEventSchema, type TelemetryBatch, type TelemetryEvent } from "./events";
import { carriesForbiddenKey } from "./forbiddenKeys";

// The one recorder of the run. Development builds throw on a bad event, so
// that the emitter is fixed; production builds drop it silently, so that
// recording can never break the work it records. This build has no
// destination: batches are formed and checked, and go nowhere.

/** Most events kept; older ones go first. */
export const MAX_KEPT_EVENTS = 500;

export interface TelemetryRecorder {
  /** Checks the event and keeps it, or drops it (throws instead in development). */
  record(event: TelemetryEvent): void;
  setSignedIn(signedIn: boolean): void;
  /**
   * Takes every kept event and forms a batch of the newest 200; null when
   * nothing was kept (or, in production, when the batch fails its contract).
   */
  flush(): TelemetryBatch | null;
  /** Copies of the kept events, in recording order. */
  accepted(): TelemetryEvent[];
  /** A copy of the current context. */
  context(): TelemetryContext;
}

export interface RecorderOptions {
  isDev: boolean;
  context: TelemetryContext;
  /** Where development builds print every accepted event. */
  debug?: (...values: unknown[]) => void;
}

function typeOf(event: unknown): string {
  return typeof event === "object" && event !== null ? String((event as { event?: unknown }).event) : String(event);
}

export function createTelemetryRecorder(options: RecorderOptions): TelemetryRecorder {
  const { isDev } = options;
  const context: TelemetryContext = { ...options.context };
  const debug = options.debug ?? ((...values: unknown[]) => console.debug(...values));
  let kept: TelemetryEvent[] = [];

  // Throws only in development; production callers catch everything.
  function recordChecked(event: unknown): void {
    const type = typeOf(event);
    if (carriesForbiddenKey(event)) {
      if (isDev) throw new Error(`telemetry: event "${type}" carries a forbidden key — see TELEMETRY_FORBIDDEN_KEYS`);
      return;
    }
    const checked = telemetryEventSchema.safeParse(event);
    if (!checked.success) {
      if (isDev) throw new Error(`telemetry: event "${type}" failed contract validation`);
      return;
    }
    kept.push(checked.data);
    if (kept.length > MAX_KEPT_EVENTS) kept.splice(0, kept.length - MAX_KEPT_EVENTS);
    if (isDev) debug("[telemetry]", type, checked.data);
  }

  function flushChecked(): TelemetryBatch | null {
    if (kept.length === 0) return null;
    const events = kept.slice(-BATCH_MAX_EVENTS);
    kept = [];
    const batch = { contractVersion: 1 as const, context: { ...context }, events };
    if (!telemetryBatchSchema.safeParse(batch).success) {
      if (isDev) throw new Error("telemetry: batch failed contract validation");
      return null;
    }
    return batch;
  }

  return {
    record(event) {
      if (isDev) return recordChecked(event);
      try {
        recordChecked(event);
      } catch {
        // A value that breaks even the checks is dropped like any bad event.
      }
    },
    setSignedIn(signedIn) {
      context.signedIn = signedIn;
    },
    flush() {
      if (isDev) return flushChecked();
      try {
        return flushChecked();
      } catch {
        return null;
      }
    },
    accepted() {
      // Events are flat records, so a shallow copy is a full one.
      return kept.map((event) => ({ ...event }));
    },
    context() {
      return { ...context };
    },
  };
}

let shared: TelemetryRecorder | null = null;

/** The recorder every emitter uses, made on first use from the build settings. */
export function telemetry(): TelemetryRecorder {
  if (shared === null) {
    const settings = buildSettings();
    const uuid =
      typeof crypto !== "undefined" && typeof crypto.randomUUID === "function" ? crypto.randomUUID.bind(crypto) : undefined;
    shared = createTelemetryRecorder({
      isDev: settings.isDev,
      context: createTelemetryContext({
        env: settings.appEnv,
        appVersion: settings.appVersion,
        userAgent: typeof navigator === "undefined" ? "" : navigator.userAgent,
        randomUUID: uuid,
      }),
    });
  }
  return shared;
}
