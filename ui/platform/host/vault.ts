import { invokeHost } from "./bridge";

// The session token vault: one credential entry per service origin. Rejects
// with the vault's codes (such as "keychain_denied").

/** The stored session record text, or null when there is none. */
export function tokenGet(origin: string): Promise<string | null> {
  return invokeHost("token_get", { origin });
}

export async function tokenSet(origin: string, token: string): Promise<void> {
  await invokeHost("token_set", { origin, token });
}

/** Also succeeds when there was nothing to delete. */
export async function tokenClear(origin: string): Promise<void> {
  await invokeHost("token_clear", { origin });
}
