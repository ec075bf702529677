// @vitest-environment node
import { describe, expect, it } from "vitest";
import { buildSettings } from "../buildSettings";
import { telemetryContextSchema, type TelemetryContext } from "./context";
import { telemetryBatchSchema, type TelemetryEvent } from "./events";
import { TELEMETRY_FORBIDDEN_KEYS } from "./forbiddenKeys";
import { MAX_KEPT_EVENTS, createTelemetryRecorder, telemetry } from "./recorder";

const ts = "2025-03-01T10:00:00.000Z";
const context: TelemetryContext = {
  platform: "windows",
  env: "production",
  appVersion: "1.0.0",
  build: "dev",
  launchId: "3f1c9a52-7e0b-4d7a-9c1e-5b2f8d6a4e10",
  signedIn: false,
};

function recorders(debug: (...values: unknown[]) => void = () => {}) {
  return {
    production: createTelemetryRecorder({ isDev: false, context }),
    development: createTelemetryRecorder({ isDev: true, context: { ...context, env: "development" }, debug }),
  };
}

const appError = (name: string): TelemetryEvent => ({ ts, event: "app_error", name, fatal: false, area: "storage" });
const recovered = (replayed: number): TelemetryEvent => ({ ts, event: "sync_recovered", replayed });
const contractFailure = (type: string) => `telemetry: event "${type}" failed contract validation`;
const forbiddenFailure = (type: string) => `telemetry: event "${type}" carries a forbidden key — see TELEMETRY_FORBIDDEN_KEYS`;

describe("recording", () => {
  it("keeps an event that meets its contract", () => {
    const printed: unknown[][] = [];
    const { production, development } = recorders((...values) => printed.push(values));
    for (const recorder of [production, development]) {
      recorder.record(appError("n".repeat(64)));
      expect(recorder.accepted()).toEqual([appError("n".repeat(64))]);
    }
    expect(printed).toEqual([["[telemetry]", "app_error", appError("n".repeat(64))]]);
  });

  it.each<[string, unknown, string]>([
    ["an app_error name of 65 characters", appError("n".repeat(65)), contractFailure("app_error")],
    ["an extra key", { ...recovered(1), extra: 1 }, contractFailure("sync_recovered")],
    ["a missing field", { ts, event: "sync_pull_failed" }, contractFailure("sync_pull_failed")],
    ["an unknown type", { ts, event: "app_crash" }, contractFailure("app_crash")],
    ["no type at all", { ts }, contractFailure("undefined")],
    ["a nested title", { ...appError("x"), extra: { deep: [{ title: "Night Ferry" }] } }, forbiddenFailure("app_error")],
    ["a forbidden key beside valid fields", { ...recovered(1), message: "x" }, forbiddenFailure("sync_recovered")],
  ])("drops %s in production and throws in development", (_name, event, thrown) => {
    const { production, development } = recorders();
    expect(() => production.record(event as TelemetryEvent)).not.toThrow();
    expect(production.accepted()).toEqual([]);
    expect(() => development.record(event as TelemetryEvent)).toThrow(new Error(thrown));
    expect(development.accepted()).toEqual([]);
  });

  it.each(TELEMETRY_FORBIDDEN_KEYS)("refuses an event carrying the key %s", (key) => {
    const { production, development } = recorders();
    const event = { ...appError("x"), [key]: "anything" } as TelemetryEvent;
    production.record(event);
    expect(production.accepted()).toEqual([]);
    expect(() => development.record(event)).toThrow(forbiddenFailure("app_error"));
  });

  it("never throws in production, even when reading the event fails", () => {
    const { production } = recorders();
    const hostile = {
      ts,
      event: "app_open",
      get coldStart(): boolean {
        throw new Error("unreadable");
      },
    };
    expect(() => production.record(hostile as unknown as TelemetryEvent)).not.toThrow();
    expect(production.accepted()).toEqual([]);
  });

  it(`keeps the newest ${MAX_KEPT_EVENTS} events`, () => {
    const { production } = recorders();
    for (let i = 0; i <= MAX_KEPT_EVENTS; i++) production.record(recovered(i));
    const kept = production.accepted();
    expect(kept).toHaveLength(MAX_KEPT_EVENTS);
    expect(kept[0]).toEqual(recovered(1));
    expect(kept[MAX_KEPT_EVENTS - 1]).toEqual(recovered(MAX_KEPT_EVENTS));
  });

  it("keeps its own copies", () => {
    const { production } = recorders();
    const event = { ts, event: "sync_recovered" as const, replayed: 1 };
    production.record(event);
    event.replayed = 9;
    const handedOut = production.accepted()[0] as { replayed: number };
    handedOut.replayed = 7;
    expect(production.accepted()).toEqual([recovered(1)]);
  });
});

describe("flushing", () => {
  it("forms a batch of the newest 200 and keeps nothing", () => {
    const { production } = recorders();
    for (let i = 0; i < 250; i++) production.record(recovered(i));
    production.setSignedIn(true);
    const batch = production.flush();
    expect(batch).not.toBeNull();
    expect(telemetryBatchSchema.safeParse(batch).success).toBe(true);
    expect(batch?.contractVersion).toBe(1);
    expect(batch?.context).toEqual({ ...context, signedIn: true });
    expect(batch?.events).toEqual(Array.from({ length: 200 }, (_, i) => recovered(50 + i)));
    expect(production.accepted()).toEqual([]);
    expect(production.flush()).toBeNull();
  });

  it("does nothing with no events kept", () => {
    expect(recorders().development.flush()).toBeNull();
  });

  it("refuses a batch whose context breaks its contract: thrown in development, dropped in production", () => {
    const broken = { ...context, appVersion: "v".repeat(33) };
    const development = createTelemetryRecorder({ isDev: true, context: broken, debug: () => {} });
    const production = createTelemetryRecorder({ isDev: false, context: broken });
    development.record(recovered(1));
    production.record(recovered(1));
    expect(() => development.flush()).toThrow(new Error("telemetry: batch failed contract validation"));
    expect(production.flush()).toBeNull();
    expect(production.accepted()).toEqual([]);
  });
});

describe("the shared recorder", () => {
  it("is made once from the build settings", () => {
    const recorder = telemetry();
    expect(telemetry()).toBe(recorder);
    expect(recorder.context().env).toBe(buildSettings().appEnv);
    expect(recorder.context().appVersion).toBe(buildSettings().appVersion);
    expect(telemetryContextSchema.safeParse(recorder.context()).success).toBe(true);
  });
});
