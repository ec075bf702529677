import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState } from "react";
import type { ReactNode } from "react";
import { buildSettings } from "../../platform/buildSettings";
import { currentDeepLink, onDeepLinkOpened } from "../../platform/host/deepLink";
import { openUrl as hostOpenUrl } from "../../platform/host/opener";
import { hostRequest, type RequestFunction } from "../request";
import { useAuth } from "./AuthProvider";
import {
  createNativeSignIn,
  unwiredNativeSignIn,
  type NativeSignInController,
  type OwnedNativeSignInController,
} from "./nativeSignIn";
import { platformCrypto, type WebCrypto } from "./proofKey";
import { createSignInClient } from "./signInClient";

export const liveSessionNotice =
  "A sign-in link arrived, but you're already signed in — nothing changed. To switch accounts, sign out first.";

export const cryptoUnavailableWarning = "native-auth: subtle crypto unavailable";

/** A sentence for the status line; a new one gets a new key. */
export interface SignInNotice {
  text: string;
  key: number;
}

/** The app's URL scheme: the URL this run was launched for, and the ones that come later. */
export interface DeepLinkSource {
  current(): Promise<string | null>;
  subscribe(handler: (url: string) => void): () => void;
}

const hostDeepLinks: DeepLinkSource = { current: currentDeepLink, subscribe: onDeepLinkOpened };

interface NativeSignInContextValue {
  controller: NativeSignInController;
  notice: SignInNotice | null;
  dismissNotice: (key: number) => void;
}

const NativeSignInContext = createContext<NativeSignInContextValue | null>(null);

export interface NativeSignInProviderProps {
  children: ReactNode;
  /** The rest replace the host's services. Tests only. */
  crypto?: WebCrypto | null;
  deepLinks?: DeepLinkSource;
  openUrl?: (url: string) => Promise<void>;
  request?: RequestFunction;
  baseUrl?: string;
}

/**
 * Creates the browser sign-in controller for this run and feeds it every URL
 * of the app's scheme, the launch URL included, once the session is known.
 */
export function NativeSignInProvider({
  children,
  crypto = platformCrypto(),
  deepLinks = hostDeepLinks,
  openUrl = hostOpenUrl,
  request = hostRequest,
  baseUrl,
}: NativeSignInProviderProps) {
  const { status, hasSession, adoptToken, tokenErrorFor } = useAuth();

  const [controller] = useState<OwnedNativeSignInController | null>(() => {
    if (crypto === null) return null;
    const origin = baseUrl ?? buildSettings().apiBaseUrl;
    return createNativeSignIn({
      baseUrl: origin,
      client: createSignInClient({ baseUrl: origin, request }),
      session: { hasSession, adoptToken, tokenErrorFor },
      openUrl,
      crypto,
    });
  });
  const [wired, setWired] = useState(false);
  const [notice, setNotice] = useState<SignInNotice | null>(null);
  const launchUrlTaken = useRef(false);
  const noticeCount = useRef(0);
  const sessionKnown = status !== "loading";

  useEffect(() => {
    if (controller === null) console.warn(cryptoUnavailableWarning);
  }, [controller]);

  useEffect(() => {
    // A URL is only judged once the session is known, so a launch link
    // never races the vault read.
    if (controller === null || !sessionKnown) return;
    let active = true;
    const handle = (url: string) => {
      void controller.handleCallbackUrl(url).then((result) => {
        if (result.outcome === "ignored" && result.reason === "live_session") {
          noticeCount.current += 1;
          setNotice({ text: liveSessionNotice, key: noticeCount.current });
        }
      });
    };
    const stop = deepLinks.subscribe((url) => {
      if (active) handle(url);
    });
    // The host's answer for the launch URL confirms that the scheme is
    // served; without a host the browser ways stay off.
    deepLinks.current().then(
      (url) => {
        if (!active) return;
        controller.setWired(true);
        setWired(true);
        if (launchUrlTaken.current) return;
        launchUrlTaken.current = true;
        if (url !== null) handle(url);
      },
      () => undefined,
    );
    return () => {
      active = false;
      stop();
      controller.setWired(false);
      setWired(false);
    };
  }, [controller, sessionKnown, deepLinks]);

  const dismissNotice = useCallback((key: number) => {
    setNotice((shown) => (shown !== null && shown.key === key ? null : shown));
  }, []);

  // A fresh view of the controller whenever `wired` flips, so that views
  // re-render; listeners attach to the one controller of the run all along.
  const view = useMemo<NativeSignInController>(() => {
    if (controller === null) return unwiredNativeSignIn;
    return {
      start: controller.start,
      cancel: controller.cancel,
      handleCallbackUrl: controller.handleCallbackUrl,
      onSettled: controller.onSettled,
      wired,
    };
  }, [controller, wired]);

  const value = useMemo<NativeSignInContextValue>(
    () => ({ controller: view, notice, dismissNotice }),
    [view, notice, dismissNotice],
  );

  return <NativeSignInContext.Provider value={value}>{children}</NativeSignInContext.Provider>;
}

/** The browser sign-in controller; outside a provider, an unwired one. */
export function useNativeSignIn(): NativeSignInController {
  return useContext(NativeSignInContext)?.controller ?? unwiredNativeSignIn;
}

/** The already-signed-in notice, for the status line to say politely. */
export function useSignInNotice(): { notice: SignInNotice | null; dismiss: (key: number) => void } {
  const value = useContext(NativeSignInContext);
  return { notice: value?.notice ?? null, dismiss: value?.dismissNotice ?? (() => undefined) };
}
