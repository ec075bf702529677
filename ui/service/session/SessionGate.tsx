import type { ReactNode } from "react";

/**
 * Lets gated views through only with a session. Until the session exists
 * every view passes.
 */
export function SessionGate({ children }: { children: ReactNode }) {
  return children;
}
