import { createContext, useContext, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import type { ReactNode } from "react";
import { buildSettings } from "../../platform/buildSettings";
import { hostRequest } from "../request";
import { createSignInClient } from "./signInClient";
import { createSessionStore, type SessionState, type SessionStore } from "./sessionStore";
import { clearSession, readSession, writeSession } from "./tokenStore";

/** The session and its operations, for every view inside AuthProvider. */
export interface AuthContextValue extends SessionState {
  signIn: SessionStore["signIn"];
  adoptToken: SessionStore["adoptToken"];
  signOut: SessionStore["signOut"];
  handleUnauthorized: SessionStore["handleUnauthorized"];
  getToken: SessionStore["getToken"];
  hasSession: SessionStore["hasSession"];
  bindSession: SessionStore["bindSession"];
  tokenErrorFor: SessionStore["tokenErrorFor"];
  clearError: SessionStore["clearError"];
}

const AuthContext = createContext<AuthContextValue | null>(null);

export interface AuthProviderProps {
  children: ReactNode;
  /** Told whenever the session ends (sign-out or expiry); telemetry marks the app signed out. */
  onSignedOut?: () => void;
  /** A session other than the one over the host's vault and HTTP client. Tests only. */
  store?: SessionStore;
}

function hostSessionStore(onSignedOut: () => void): SessionStore {
  return createSessionStore({
    vault: { read: readSession, write: writeSession, clear: clearSession },
    signIn: createSignInClient({ baseUrl: buildSettings().apiBaseUrl, request: hostRequest }),
    onSignedOut,
  });
}

/**
 * Holds the session: reads the vault once when it opens ("loading" until
 * then), and offers the session operations to everything inside it.
 */
export function AuthProvider({ children, onSignedOut, store: givenStore }: AuthProviderProps) {
  const signedOutListener = useRef(onSignedOut);
  useEffect(() => {
    signedOutListener.current = onSignedOut;
  }, [onSignedOut]);

  const [store] = useState(() => givenStore ?? hostSessionStore(() => signedOutListener.current?.()));
  const state = useSyncExternalStore(store.subscribe, store.getState);

  useEffect(() => {
    store.start();
  }, [store]);

  const value = useMemo<AuthContextValue>(
    () => ({
      ...state,
      signIn: store.signIn,
      adoptToken: store.adoptToken,
      signOut: store.signOut,
      handleUnauthorized: store.handleUnauthorized,
      getToken: store.getToken,
      hasSession: store.hasSession,
      bindSession: store.bindSession,
      tokenErrorFor: store.tokenErrorFor,
      clearError: store.clearError,
    }),
    [state, store],
  );
  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

export function useAuth(): AuthContextValue {
  const value = useContext(AuthContext);
  if (value === null) throw new Error("useAuth must be used inside <AuthProvider>");
  return value;
}
