// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { defaultPrefs, type Prefs } from "./prefsRecord";
import { createPrefsStore, type PrefsFile } from "./prefsStore";

/** A preferences file in memory whose read and writes the test controls. */
function memoryFile(stored: unknown = undefined) {
  const writes: Prefs[] = [];
  let finishRead: ((value: unknown) => void) | null = null;
  let failRead: ((reason: unknown) => void) | null = null;
  let failWrites = false;
  const file: PrefsFile = {
    read: () =>
      new Promise((resolve, reject) => {
        finishRead = resolve;
        failRead = reject;
      }),
    write: async (prefs) => {
      if (failWrites) throw "io";
      writes.push(structuredClone(prefs));
    },
  };
  return {
    file,
    writes,
    finishRead: async (value: unknown = stored) => {
      finishRead?.(value);
      await vi.advanceTimersByTimeAsync(0);
    },
    failRead: async () => {
      failRead?.("io");
      await vi.advanceTimersByTimeAsync(0);
    },
    setFailWrites: (value: boolean) => (failWrites = value),
  };
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("the preferences store", () => {
  it("is not ready, with the defaults, until the file is read", async () => {
    const memory = memoryFile({ theme: "dark", sidebarWidth: 150.4 });
    const store = createPrefsStore(memory.file);
    store.load();
    expect(store.getSnapshot()).toEqual({ prefs: defaultPrefs, ready: false });
    await memory.finishRead();
    expect(store.getSnapshot()).toEqual({ prefs: { ...defaultPrefs, theme: "dark", sidebarWidth: 200 }, ready: true });
  });

  it("is ready with the defaults when the read fails", async () => {
    const memory = memoryFile();
    const store = createPrefsStore(memory.file);
    store.load();
    await memory.failRead();
    expect(store.getSnapshot()).toEqual({ prefs: defaultPrefs, ready: true });
  });

  it("writes three changes within 250 ms once, as the final record", async () => {
    const memory = memoryFile({ gutterOn: false });
    const store = createPrefsStore(memory.file);
    store.load();
    await memory.finishRead();
    store.setPrefs({ theme: "dark" });
    await vi.advanceTimersByTimeAsync(100);
    store.setPrefs({ sidebarWidth: 300 });
    await vi.advanceTimersByTimeAsync(100);
    store.setPrefs({ theme: "sepia" });
    expect(store.getSnapshot().prefs.theme).toBe("sepia");
    await vi.advanceTimersByTimeAsync(249);
    expect(memory.writes).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(memory.writes).toEqual([{ ...defaultPrefs, gutterOn: false, theme: "sepia", sidebarWidth: 300 }]);
  });

  it("writes at once on flush and not again when the timer would have fired", async () => {
    const memory = memoryFile();
    const store = createPrefsStore(memory.file);
    store.load();
    await memory.finishRead();
    store.setPrefs({ inspectorOpen: true });
    await store.flush();
    expect(memory.writes).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1000);
    expect(memory.writes).toHaveLength(1);
    await store.flush();
    expect(memory.writes).toHaveLength(1);
  });

  it("lets changes made before the read win over the file, and writes only after the read", async () => {
    const memory = memoryFile({ theme: "dark", sidebarWidth: 300, gutterOn: false });
    const store = createPrefsStore(memory.file);
    store.load();
    store.setPrefs({ theme: "sepia" });
    await vi.advanceTimersByTimeAsync(1000);
    expect(memory.writes).toEqual([]);
    await memory.finishRead();
    const expected = { ...defaultPrefs, theme: "sepia", sidebarWidth: 300, gutterOn: false };
    expect(store.getSnapshot()).toEqual({ prefs: expected, ready: true });
    await vi.advanceTimersByTimeAsync(250);
    expect(memory.writes).toEqual([expected]);
  });

  it("waits for the read when flushed before it", async () => {
    const memory = memoryFile({ gutterOn: false });
    const store = createPrefsStore(memory.file);
    store.load();
    store.setPrefs({ theme: "dark" });
    const flushed = store.flush();
    await memory.finishRead();
    await flushed;
    expect(memory.writes).toEqual([{ ...defaultPrefs, gutterOn: false, theme: "dark" }]);
  });

  it("keeps a record whose save failed and writes it at the next flush", async () => {
    const memory = memoryFile();
    const store = createPrefsStore(memory.file);
    store.load();
    await memory.finishRead();
    memory.setFailWrites(true);
    store.setPrefs({ theme: "dark" });
    await vi.advanceTimersByTimeAsync(250);
    expect(store.getSnapshot().prefs.theme).toBe("dark");
    memory.setFailWrites(false);
    await store.flush();
    expect(memory.writes).toEqual([{ ...defaultPrefs, theme: "dark" }]);
  });

  it("normalises a change as it would a stored value", async () => {
    const memory = memoryFile();
    const store = createPrefsStore(memory.file);
    store.load();
    await memory.finishRead();
    store.setPrefs({ sidebarWidth: 120, inspectorWidth: 480.4 });
    expect(store.getSnapshot().prefs).toMatchObject({ sidebarWidth: 200, inspectorWidth: 480 });
  });
});
