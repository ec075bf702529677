import { createContext, useContext, useEffect, useMemo, useState, type ReactNode } from "react";
import { destroyWindow, onWindowCloseRequested, onWindowFocus } from "../../platform/host";
import { telemetry } from "../../platform/telemetry";
import { createHttpTransport, hostRequest } from "../../service";
import type { SyncEngine } from "../../sync";
import { openHostDeskStore } from "../../sync/hostDeskStore";
import { createDeskSession, type DeskSession, type DeskSessionDeps, type DeskView } from "./deskSession";

// The desk session for the views: one per signed-in account (key it by the
// account id), reached through useEngine and never around it.

export type EngineContextValue = DeskView & Omit<DeskSession, "view" | "subscribe" | "start" | "stop" | "engine">;

const EngineContext = createContext<EngineContextValue | null>(null);

export interface EngineProviderProps {
  userId: string;
  origin: string;
  /** The session's token getter and 401 handler, bound to the token current at mount. */
  session: { getToken: () => string | null; handleUnauthorized: () => void };
  savePreferences: () => Promise<void>;
  /**
   * The engine of the desk that closed last, kept by the caller across desks (and accounts),
   * so that a late editor commit still lands in the store it was meant for.
   */
  lastEngine: { current: SyncEngine | null };
  /** Replaces the host and platform (tests). */
  deps?: Partial<DeskSessionDeps>;
  children?: ReactNode;
}

function hostDeps(props: EngineProviderProps): DeskSessionDeps {
  return {
    openStore: () => openHostDeskStore({ origin: props.origin, userId: props.userId }),
    createTransport: () =>
      createHttpTransport({
        baseUrl: props.origin,
        getToken: props.session.getToken,
        onUnauthorized: props.session.handleUnauthorized,
        fetchImpl: hostRequest,
      }),
    record: (event) => telemetry().record(event),
    setSignedIn: (signedIn) => telemetry().setSignedIn(signedIn),
    platformOnline: () => (typeof navigator === "undefined" ? null : navigator.onLine),
    onConnectivity(handler) {
      const online = () => handler(true);
      const offline = () => handler(false);
      window.addEventListener("online", online);
      window.addEventListener("offline", offline);
      return () => {
        window.removeEventListener("online", online);
        window.removeEventListener("offline", offline);
      };
    },
    onWindowFocus,
    onCloseRequested: onWindowCloseRequested,
    onPageFocus(handler) {
      window.addEventListener("focus", handler);
      return () => window.removeEventListener("focus", handler);
    },
    savePreferences: props.savePreferences,
    destroyWindow,
  };
}

export function EngineProvider(props: EngineProviderProps) {
  const { lastEngine } = props;
  const [session] = useState(() => createDeskSession({ ...hostDeps(props), ...props.deps }, lastEngine.current));
  const [view, setView] = useState<DeskView>(session.view());

  useEffect(() => {
    const off = session.subscribe(setView);
    void session.start();
    return () => {
      off();
      session.stop();
      lastEngine.current = session.engine() ?? lastEngine.current;
    };
  }, [session, lastEngine]);

  // The session's operations never change, so views may keep them in effect dependencies.
  const operations = useMemo(() => {
    const { view: _view, subscribe: _subscribe, start: _start, stop: _stop, engine: _engine, ...rest } = session;
    return rest;
  }, [session]);
  const value: EngineContextValue = { ...view, ...operations };
  return <EngineContext.Provider value={value}>{props.children}</EngineContext.Provider>;
}

export function useEngine(): EngineContextValue {
  const value = useContext(EngineContext);
  if (value === null) throw new Error("useEngine must be used inside <EngineProvider>");
  return value;
}
