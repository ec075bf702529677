import type { TelemetryEvent } from "../platform/telemetry/events";
import { carriesForbiddenKey } from "../platform/telemetry/forbiddenKeys";
import type { EngineEvent, EngineListener, EngineTelemetry, EngineTelemetryEvent } from "./syncEngineTypes";

// What the engine announces: events to its subscribers and telemetry to its
// recorder. Neither can break the work that announces it, and after close
// nothing goes out.

export interface EngineEvents {
  subscribe(listener: EngineListener): () => void;
  emit(event: EngineEvent): void;
  /** Stamps and records one event; one carrying a forbidden key goes out as `telemetry_forbidden_key`. */
  record(fields: EngineTelemetryEvent): void;
  /** A step after a committed change failed; the change stands. */
  postCommitFailed(area: string): void;
  /** Drops every subscriber; from now on nothing is emitted or recorded. */
  close(): void;
}

export function createEngineEvents(telemetry: EngineTelemetry | undefined, stamp: () => string): EngineEvents {
  const listeners = new Set<EngineListener>();
  let closed = false;

  function record(fields: EngineTelemetryEvent): void {
    if (closed || telemetry === undefined) return;
    let event = { ...fields, ts: stamp() } as TelemetryEvent;
    if (carriesForbiddenKey(event)) {
      event = { ts: event.ts, event: "app_error", name: "telemetry_forbidden_key", fatal: false };
    }
    try {
      telemetry.record(event);
    } catch {
      // Recording never breaks the work it records.
    }
  }

  return {
    subscribe(listener) {
      if (closed) return () => undefined;
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    emit(event) {
      if (closed) return;
      for (const listener of [...listeners]) {
        try {
          listener(event);
        } catch {
          // A subscriber's failure is its own.
        }
      }
    },
    record,
    postCommitFailed(area) {
      record({ event: "app_error", name: "post_commit_step_failed", fatal: false, area });
    },
    close() {
      closed = true;
      listeners.clear();
    },
  };
}
