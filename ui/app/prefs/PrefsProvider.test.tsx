import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setHostBridgeForTests } from "../../platform/host";
import { FakeHostBridge } from "../../platform/host/fakeHostBridge";
import { defaultPrefs } from "./prefsRecord";
import { PrefsProvider, usePrefs, type PrefsContextValue } from "./PrefsProvider";

let bridge: FakeHostBridge;
let stored: unknown;
let prefs: PrefsContextValue | null;

function Reader() {
  prefs = usePrefs();
  return null;
}

/** The host: one preferences file in memory, one 1920 × 1080 monitor, a window at 10,20. */
function fakeHost() {
  const file = new Map<string, unknown>();
  if (stored !== undefined) file.set("prefs", stored);
  bridge = new FakeHostBridge()
    .handle("kv.get", (args) => (args.name === "kovani-prefs.json" ? (file.get(args.key as string) ?? null) : null))
    .handle("kv.set", (args) => {
      file.set(args.key as string, args.value);
      return null;
    })
    .handle("kv.save", () => null)
    .handle("window.availableMonitors", () => [{ name: "A", x: 0, y: 0, width: 1920, height: 1080, scaleFactor: 1 }])
    .handle("window.setSize", () => null)
    .handle("window.setPosition", () => null)
    .handle("window.innerSize", () => ({ width: 1000, height: 700 }))
    .handle("window.outerPosition", () => ({ x: 10, y: 20 }));
  setHostBridgeForTests(bridge);
}

async function renderPrefs() {
  fakeHost();
  render(
    <PrefsProvider>
      <Reader />
    </PrefsProvider>,
  );
  await act(() => vi.advanceTimersByTimeAsync(0));
}

const commands = () => bridge.calls.map((call) => call.command);

beforeEach(() => {
  vi.useFakeTimers();
  stored = undefined;
  prefs = null;
});

afterEach(() => {
  cleanup();
  setHostBridgeForTests(null);
  vi.useRealTimers();
  document.documentElement.removeAttribute("data-desk-theme");
});

describe("the preferences provider", () => {
  it("reads the preferences file and puts its paper on the root element", async () => {
    stored = { theme: "sepia", sidebarWidth: 401 };
    await renderPrefs();
    expect(bridge.callsOf("kv.get")[0]?.args).toEqual({ name: "kovani-prefs.json", key: "prefs" });
    expect(prefs?.ready).toBe(true);
    expect(prefs?.prefs).toEqual({ ...defaultPrefs, theme: "sepia", sidebarWidth: 400 });
    expect(document.documentElement.getAttribute("data-desk-theme")).toBe("sepia");

    act(() => prefs!.setPrefs({ theme: "dark" }));
    expect(document.documentElement.getAttribute("data-desk-theme")).toBe("dark");
  });

  it("saves the whole record, then the file, 250 ms after the last of several changes", async () => {
    await renderPrefs();
    act(() => prefs!.setPrefs({ gutterOn: false }));
    await act(() => vi.advanceTimersByTimeAsync(200));
    act(() => prefs!.setPrefs({ theme: "dark" }));
    await act(() => vi.advanceTimersByTimeAsync(200));
    act(() => prefs!.setPrefs({ inspectorTab: "craft" }));
    await act(() => vi.advanceTimersByTimeAsync(250));
    expect(bridge.callsOf("kv.set")).toEqual([
      {
        command: "kv.set",
        args: {
          name: "kovani-prefs.json",
          key: "prefs",
          value: { ...defaultPrefs, gutterOn: false, theme: "dark", inspectorTab: "craft" },
        },
      },
    ]);
    expect(commands().slice(-2)).toEqual(["kv.set", "kv.save"]);
  });

  it("puts the window back where it was, then stores where the writer moves it", async () => {
    stored = { windowBounds: { x: 100, y: 50, width: 1200, height: 800 } };
    await renderPrefs();
    expect(bridge.callsOf("window.setSize")[0]?.args).toEqual({ width: 1200, height: 800 });
    expect(bridge.callsOf("window.setPosition")[0]?.args).toEqual({ x: 100, y: 50 });
    expect(commands().indexOf("window.setSize")).toBeLessThan(commands().indexOf("window.setPosition"));

    act(() => bridge.emit("window:moved", { x: 10, y: 20 }));
    await act(() => vi.advanceTimersByTimeAsync(300));
    expect(prefs?.prefs.windowBounds).toEqual({ x: 10, y: 20, width: 1000, height: 700 });
  });

  it("leaves the window where it is when its stored place is off every monitor", async () => {
    stored = { windowBounds: { x: 4000, y: 50, width: 1200, height: 800 } };
    await renderPrefs();
    expect(bridge.callsOf("window.setSize")).toEqual([]);
    expect(bridge.listenerCount("window:moved")).toBe(1);
  });

  it("fails outside the provider with its message", () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    expect(() => render(<Reader />)).toThrow("usePrefs must be used inside <PrefsProvider>");
  });
});
