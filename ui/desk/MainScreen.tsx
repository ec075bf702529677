import type { ReactNode } from "react";

/** The frame around every gated view. */
export function MainScreen({ children }: { children: ReactNode }) {
  return <div className="main-screen">{children}</div>;
}
