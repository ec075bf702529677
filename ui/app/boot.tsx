import { StrictMode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { App } from "./App";
import { buildSettings, type BuildSettings } from "../platform/buildSettings";
import { installReloadGuard } from "./reloadGuard";

const missingRootMessage = "index.html is missing #root";

/**
 * Starts the interface once per page load: checks the build settings, blocks
 * reload keys, then renders the context tree into #root. Throws (and draws
 * nothing) when a setting is invalid or the root element is missing.
 */
export function boot(doc: Document = document, win: Window = window, settings: () => BuildSettings = buildSettings): Root {
  settings();
  installReloadGuard(win);
  const container = doc.getElementById("root");
  if (container === null) throw new Error(missingRootMessage);
  const root = createRoot(container);
  root.render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
  return root;
}
