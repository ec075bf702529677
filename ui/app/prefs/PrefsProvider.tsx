import type { ReactNode } from "react";

/**
 * Holds the device preferences for the whole interface. Not built yet: marks
 * its place inside the sign-in contexts, around the routes.
 */
export function PrefsProvider({ children }: { children: ReactNode }) {
  return children;
}
