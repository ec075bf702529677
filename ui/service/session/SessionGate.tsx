import { Fragment } from "react";
import type { ReactNode } from "react";
import { Navigate } from "react-router";
import { useAuth } from "./AuthProvider";

export const signInPath = "/sign-in";

/** The frame shown while the vault is read at start. */
export function OpeningFrame() {
  return (
    <div className="signin">
      <p className="meta">Opening Kovani…</p>
    </div>
  );
}

/**
 * Lets the gated views through only with a session. The signed-in subtree
 * is keyed by the user id, so a change of account throws all of it away and
 * nothing of one account survives into another.
 */
export function SessionGate({ children }: { children: ReactNode }) {
  const { status, userId } = useAuth();
  if (status === "loading") return <OpeningFrame />;
  if (status === "anon" || userId === null) return <Navigate to={signInPath} replace />;
  return <Fragment key={userId}>{children}</Fragment>;
}
