import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState } from "react";
import type { ReactNode } from "react";
import { buildSettings } from "../../platform/buildSettings";
import { createDeskApi, type DeskApi } from "../deskApi";
import { apiFailureKind, type ApiFailureKind, type DeskApiError } from "../errors";
import { hostRequest, type RequestFunction } from "../request";
import { routeTemplates } from "../routes";
import { useAuth } from "../session/AuthProvider";
import { createAccountLoader, type AccountLoader } from "./accountLoader";
import { accountStateAfter, initialAccountState, type AccountState } from "./accountState";
import { capabilityOf, type CapabilityState } from "./capabilities";

/** The fields of the telemetry event `api_failure`. */
export interface ApiFailureRecord {
  /** The route's path template. */
  endpoint: string;
  /** 0 when no answer came. */
  status: number;
  errorKind: ApiFailureKind;
}

export interface AccountView extends AccountState {
  capability: (name: string) => CapabilityState;
  /** A forced reload; resolves when it is over. */
  refresh: () => Promise<void>;
}

const AccountContext = createContext<AccountView | null>(null);
const DeskApiContext = createContext<DeskApi | null>(null);

export interface AccountProviderProps {
  children: ReactNode;
  /** Records `api_failure` in telemetry. */
  recordApiFailure?: (failure: ApiFailureRecord) => void;
  /**
   * Whether the desk session is ready; the account loads each time this
   * turns true. Until the desk session wraps this provider, it is ready at once.
   */
  deskReady?: boolean;
  /** Subscribes to the desk's pulls from the service; each asks for an unforced reload. */
  onPull?: (listener: () => void) => () => void;
  /** The rest replace the host's HTTP client and the build's origin. Tests only. */
  request?: RequestFunction;
  baseUrl?: string;
}

/** The failure a desk view records, or null for the one it must not (a missing audio file). */
export function apiFailureRecord(error: DeskApiError, routeTemplate: string): ApiFailureRecord | null {
  if (routeTemplate === routeTemplates.audio && error.status === 404) return null;
  return { endpoint: routeTemplate, status: error.status ?? 0, errorKind: apiFailureKind(error) };
}

/**
 * The signed-in desk's account and Desk API client, for one session of one
 * user: the client is built once, bound to the token current when the
 * provider opens, so a late 401 of an old session cannot end a newer one.
 */
export function AccountProvider({
  children,
  recordApiFailure,
  deskReady = true,
  onPull,
  request = hostRequest,
  baseUrl,
}: AccountProviderProps) {
  const { bindSession } = useAuth();
  const failureRecorder = useRef(recordApiFailure);
  useEffect(() => {
    failureRecorder.current = recordApiFailure;
  }, [recordApiFailure]);

  const [api] = useState<DeskApi>(() => {
    const bound = bindSession();
    return createDeskApi({
      baseUrl: baseUrl ?? buildSettings().apiBaseUrl,
      getToken: bound.getToken,
      onUnauthorized: bound.handleUnauthorized,
      fetchImpl: request,
      onFailure: (error, routeTemplate) => {
        const record = apiFailureRecord(error, routeTemplate);
        if (record !== null) failureRecorder.current?.(record);
      },
    });
  });

  const [state, setState] = useState<AccountState>(initialAccountState);
  const loader = useRef<AccountLoader | null>(null);

  useEffect(() => {
    const created = createAccountLoader({
      fetchAccount: () => api.getAccount(),
      report: (report) => setState((current) => accountStateAfter(current, report)),
    });
    loader.current = created;
    return () => {
      created.close();
      if (loader.current === created) loader.current = null;
    };
  }, [api]);

  useEffect(() => {
    if (deskReady) void loader.current?.load();
  }, [deskReady, api]);

  useEffect(() => onPull?.(() => void loader.current?.load()), [onPull, api]);

  const capability = useCallback((name: string) => capabilityOf(state.account, name), [state.account]);
  const refresh = useCallback(() => loader.current?.load(true) ?? Promise.resolve(), []);

  const view = useMemo<AccountView>(() => ({ ...state, capability, refresh }), [state, capability, refresh]);

  return (
    <DeskApiContext.Provider value={api}>
      <AccountContext.Provider value={view}>{children}</AccountContext.Provider>
    </DeskApiContext.Provider>
  );
}

export function useAccount(): AccountView {
  const value = useContext(AccountContext);
  if (value === null) throw new Error("useAccount must be used inside <AccountProvider>");
  return value;
}

export function useDeskApi(): DeskApi {
  const value = useContext(DeskApiContext);
  if (value === null) throw new Error("useDeskApi must be used inside <AccountProvider>");
  return value;
}
