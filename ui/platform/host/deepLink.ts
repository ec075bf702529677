import { invokeHost, listenHost } from "./bridge";

/** The "kovani:" URL the program was started for, or null. */
export function currentDeepLink(): Promise<string | null> {
  return invokeHost("deepLink.current", {});
}

/** URLs handed over later by a second launch. */
export function onDeepLinkOpened(handler: (url: string) => void): () => void {
  return listenHost("deep-link:opened", (payload) => handler(payload.url));
}
