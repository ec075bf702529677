import { createContext, useContext, useEffect, useState, useSyncExternalStore, type ReactNode } from "react";
import { useCommandHandlers, useDeskCommands, usePublishMenuState, type MenuTheme } from "../../desk/commands";
import { buildSettings } from "../../platform/buildSettings";
import { hostErrorCode, hostUnavailable } from "../../platform/host/bridge";
import { onMenuActivated, patchMenu, setMenu } from "../../platform/host/menu";
import { platformKind } from "../../platform/platformKind";
import { eventTime, telemetry } from "../../platform/telemetry";
import { usePrefs } from "../prefs/PrefsProvider";
import { createMenuInstaller, type MenuHost, type MenuInstaller } from "./menuInstaller";
import { buildMenuTree, minimalMenuTree } from "./menuTree";
import { runShortcut } from "./shortcuts";

// The application menu for the whole run: one installer, fed by the sign-in page (the minimal
// menu, no commands) or by the signed-in desk (its bus and menu state).

const hostMenu: MenuHost = { setMenu, patchMenu, onActivated: onMenuActivated };

function reportMenuProblem(message: string, reason?: unknown): void {
  // Outside the host there is no menu to install, and nothing to report.
  if (reason !== undefined && hostErrorCode(reason) === hostUnavailable) return;
  console.warn("menu: install failed —", message);
  telemetry().record({ ts: eventTime(), event: "app_error", name: "menu_install_failed", fatal: false, area: "menu" });
}

const AppMenuContext = createContext<MenuInstaller | null>(null);

export function AppMenuProvider({ children, host = hostMenu }: { children: ReactNode; host?: MenuHost }) {
  const [installer] = useState(() => createMenuInstaller({ host, report: reportMenuProblem }));
  useEffect(() => installer.dispose, [installer]);
  return <AppMenuContext.Provider value={installer}>{children}</AppMenuContext.Provider>;
}

function useMenuInstaller(): MenuInstaller {
  const installer = useContext(AppMenuContext);
  if (installer === null) throw new Error("useMenuInstaller must be used inside <AppMenuProvider>");
  return installer;
}

function menuSettings() {
  const settings = buildSettings();
  return {
    platform: platformKind(),
    production: settings.appEnv === "production",
    serviceHost: new URL(settings.apiBaseUrl).hostname,
  };
}

/** The sign-in page's menu, installed again whenever the paper changes. */
export function SignInMenu() {
  const installer = useMenuInstaller();
  const { prefs } = usePrefs();
  useEffect(() => {
    installer.request(minimalMenuTree({ ...menuSettings(), theme: prefs.theme }), null);
  }, [installer, prefs.theme]);
  return null;
}

/**
 * The signed-in desk's menu and shortcuts: follows the desk's menu state and the commands its
 * bus handles, and answers the commands that belong to the preferences.
 */
export function DeskMenu() {
  const installer = useMenuInstaller();
  const { bus, menuState } = useDeskCommands();
  const state = useSyncExternalStore(menuState.subscribe, menuState.getSnapshot);
  const [registrations, setRegistrations] = useState(0);
  const { prefs, setPrefs } = usePrefs();

  useEffect(() => bus.subscribe(() => setRegistrations((count) => count + 1)), [bus]);
  useEffect(() => {
    installer.request(buildMenuTree({ ...menuSettings(), state, bus }), bus);
  }, [installer, bus, state, registrations]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => void runShortcut(event, bus);
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [bus]);

  const paper = (theme: MenuTheme) => () => setPrefs({ theme });
  useCommandHandlers({ "theme-light": paper("light"), "theme-dark": paper("dark"), "theme-sepia": paper("sepia") });
  usePublishMenuState("preferences", { theme: prefs.theme, autoCheckUpdates: prefs.autoCheckUpdates });
  return null;
}
