import { FakeHostBridge } from "../../platform/host/fakeHostBridge";

// A host stand-in for tests that render the whole interface: a vault that
// keeps one secret, an empty preferences file, no launch link, and an HTTP
// client that cannot reach the service. Tests only.

export interface FakeSessionHost {
  bridge: FakeHostBridge;
  vault: { secret: string | null };
}

/** The vault's record text for a session. */
export function sessionRecord(token: string, userId: string): string {
  return JSON.stringify({ v: 1, token, userId });
}

export function fakeSessionHost(secret: string | null = null): FakeSessionHost {
  const vault = { secret };
  const kv = new Map<string, unknown>();
  const bridge = new FakeHostBridge()
    .handle("token_get", () => vault.secret)
    .handle("token_set", (args) => {
      vault.secret = args.token as string;
      return null;
    })
    .handle("token_clear", () => {
      vault.secret = null;
      return null;
    })
    .handle("deepLink.current", () => null)
    .handle("kv.get", (args) => kv.get(args.key as string) ?? null)
    .handle("kv.set", (args) => {
      kv.set(args.key as string, args.value);
      return null;
    })
    .handle("kv.save", () => null)
    .handle("window.availableMonitors", () => [])
    .handle("http.send", () => Promise.reject("network"));
  return { bridge, vault };
}
