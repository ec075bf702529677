import type { ReactNode } from "react";

/**
 * Holds the session for everything inside it. The session does not exist
 * yet, so for now this only marks its place in the tree (inside the router,
 * outside native sign-in).
 */
export function AuthProvider({ children }: { children: ReactNode }) {
  return children;
}
