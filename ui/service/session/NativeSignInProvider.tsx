import type { ReactNode } from "react";

/**
 * The native sign-in flow (browser hand-off and the "kovani:" callback).
 * Not built yet: marks its place inside AuthProvider, outside the preferences.
 */
export function NativeSignInProvider({ children }: { children: ReactNode }) {
  return children;
}
