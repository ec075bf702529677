import { createContext, useContext, useEffect, useMemo, useState, useSyncExternalStore } from "react";
import type { ReactNode } from "react";
import type { Prefs } from "./prefsRecord";
import { createPrefsStore, hostPrefsFile, type PrefsFile } from "./prefsStore";
import { hostWindowPlace, restoreWindowPlace, trackWindowPlace, type WindowPlaceHost } from "./windowPlace";

export interface PrefsContextValue {
  prefs: Prefs;
  ready: boolean;
  /** Merges the patch into the record; the file follows 250 ms after the last change. */
  setPrefs: (patch: Partial<Prefs>) => void;
  /** Writes pending changes now and waits for the write. */
  flush: () => Promise<void>;
}

const PrefsContext = createContext<PrefsContextValue | null>(null);

export const themeAttribute = "data-desk-theme";

export interface PrefsProviderProps {
  children: ReactNode;
  /** The rest replace the host's key-value store and window. Tests only. */
  file?: PrefsFile;
  windowPlace?: WindowPlaceHost;
}

/**
 * Holds the device preferences for the whole interface: read once from the
 * preferences file, shown on the root element as the paper theme, and used
 * to put the window back where the writer left it.
 */
export function PrefsProvider({ children, file = hostPrefsFile, windowPlace = hostWindowPlace }: PrefsProviderProps) {
  const [store] = useState(() => createPrefsStore(file));
  const { prefs, ready } = useSyncExternalStore(store.subscribe, store.getSnapshot);

  useEffect(() => {
    store.load();
  }, [store]);

  useEffect(() => store.dispose, [store]);

  useEffect(() => {
    document.documentElement.setAttribute(themeAttribute, prefs.theme);
  }, [prefs.theme]);

  useEffect(() => {
    if (!ready) return;
    let stop: (() => void) | null = null;
    let active = true;
    const bounds = store.getSnapshot().prefs.windowBounds;
    // Follow the window only after it is back in place, so the restore is not taken for a move.
    void (bounds === null ? Promise.resolve(false) : restoreWindowPlace(bounds, windowPlace)).then(() => {
      if (active) stop = trackWindowPlace(windowPlace, (windowBounds) => store.setPrefs({ windowBounds }));
    });
    return () => {
      active = false;
      stop?.();
    };
  }, [ready, store, windowPlace]);

  const value = useMemo<PrefsContextValue>(
    () => ({ prefs, ready, setPrefs: store.setPrefs, flush: store.flush }),
    [prefs, ready, store],
  );
  return <PrefsContext.Provider value={value}>{children}</PrefsContext.Provider>;
}

export function usePrefs(): PrefsContextValue {
  const value = useContext(PrefsContext);
  if (value === null) throw new Error("usePrefs must be used inside <PrefsProvider>");
  return value;
}
