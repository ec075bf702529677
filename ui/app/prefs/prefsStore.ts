import { kvGet, kvSave, kvSet } from "../../platform/host/keyValueStore";
import { normalisePrefs, type Prefs } from "./prefsRecord";

// The preferences in memory and in their file, without React. Changes show
// at once and reach the file 250 ms after the last one (or on flush), as one
// write of the whole record. Saving failures are silent: the record stays in
// memory and is written again at the next change or flush.

export const prefsFileName = "kovani-prefs.json";
export const prefsKey = "prefs";
export const prefsSaveDelayMs = 250;

/** Where the record is kept. */
export interface PrefsFile {
  read(): Promise<unknown>;
  write(prefs: Prefs): Promise<void>;
}

/** The preferences file in the host's key-value store; saved only when asked. */
export const hostPrefsFile: PrefsFile = {
  read: () => kvGet(prefsFileName, prefsKey),
  async write(prefs) {
    await kvSet(prefsFileName, prefsKey, prefs);
    await kvSave(prefsFileName);
  },
};

export interface PrefsSnapshot {
  prefs: Prefs;
  /** False until the file has been read once (or the read failed). */
  ready: boolean;
}

export interface PrefsStore {
  getSnapshot(): PrefsSnapshot;
  subscribe(listener: () => void): () => void;
  /** Reads the file; later calls do nothing. */
  load(): void;
  setPrefs(patch: Partial<Prefs>): void;
  /** Writes pending changes now; resolves when the write is over. */
  flush(): Promise<void>;
  /** Stops the save timer without writing. */
  dispose(): void;
}

export function createPrefsStore(file: PrefsFile, saveDelayMs: number = prefsSaveDelayMs): PrefsStore {
  let snapshot: PrefsSnapshot = { prefs: normalisePrefs(undefined), ready: false };
  // The fields the writer changed before the file was read; they win over it.
  let changedBeforeReady: Partial<Prefs> = {};
  let dirty = false;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let loading: Promise<void> | null = null;
  const listeners = new Set<() => void>();

  function publish(next: PrefsSnapshot): void {
    snapshot = next;
    for (const listener of Array.from(listeners)) listener();
  }

  function cancelTimer(): void {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  }

  function scheduleSave(): void {
    cancelTimer();
    timer = setTimeout(() => {
      timer = null;
      void save();
    }, saveDelayMs);
  }

  async function save(): Promise<void> {
    // Before the read, a write would replace the stored fields with defaults.
    if (!dirty || !snapshot.ready) return;
    dirty = false;
    try {
      await file.write(snapshot.prefs);
    } catch {
      dirty = true;
    }
  }

  function load(): void {
    if (loading !== null) return;
    loading = file.read().then(
      (stored) => finishLoad(normalisePrefs(stored)),
      () => finishLoad(snapshot.prefs),
    );
  }

  function finishLoad(loaded: Prefs): void {
    publish({ prefs: normalisePrefs({ ...loaded, ...changedBeforeReady }), ready: true });
    changedBeforeReady = {};
    if (dirty) scheduleSave();
  }

  return {
    getSnapshot: () => snapshot,
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    load,
    setPrefs(patch) {
      if (!snapshot.ready) changedBeforeReady = { ...changedBeforeReady, ...patch };
      publish({ ...snapshot, prefs: normalisePrefs({ ...snapshot.prefs, ...patch }) });
      dirty = true;
      scheduleSave();
    },
    async flush() {
      cancelTimer();
      if (!snapshot.ready && loading !== null) {
        await loading;
        cancelTimer();
      }
      await save();
    },
    dispose: cancelTimer,
  };
}
