import { useMemo, useRef, type ReactNode } from "react";
import { Navigate, Outlet, Route, Routes } from "react-router";
import { HomeView, PieceView } from "../../desk/deskPage";
import { BookPage } from "../../desk/bookPage";
import { DeskCommandsProvider } from "../../desk/commands";
import { LibraryProvider } from "../../desk/library";
import { MainScreen } from "../../desk/MainScreen";
import { DeskMenu, SignInMenu } from "../menu/AppMenu";
import { EngineProvider, useEngine } from "../../desk/session";
import type { SyncEngine } from "../../sync";
import { AccountProvider, type ApiFailureRecord } from "../../service/account/AccountProvider";
import { eventTime, telemetry } from "../../platform/telemetry";
import { useAuth } from "../../service/session/AuthProvider";
import { SessionGate } from "../../service/session/SessionGate";
import { SignInPage } from "../../service/session/SignInPage";
import { buildSettings } from "../../platform/buildSettings";
import { usePrefs } from "../prefs/PrefsProvider";
import { ArcPlaceholder } from "./placeholderViews";
import { routePaths } from "../../desk/routePaths";
import { TrashPage } from "../../desk/trashPage";

/**
 * The layout every gated route shares: the session gate around the signed-in
 * desk (the desk session, the account, then the main screen), rebuilt for
 * every user id.
 */
const recordApiFailure = (failure: ApiFailureRecord) => telemetry().record({ ts: eventTime(), event: "api_failure", ...failure });

/** The desk session's state while it is not ready: opening, or why it could not open. */
function DeskSessionLine() {
  const { status, error } = useEngine();
  if (status === "starting")
    return (
      <p className="meta" data-desk-session="starting">
        Opening your desk…
      </p>
    );
  if (status === "unavailable")
    return (
      <p className="meta" data-desk-session="unavailable">
        {error}
      </p>
    );
  return null;
}

/** The account, read once the desk session is ready and again after pulls. */
function DeskAccount({ children }: { children: ReactNode }) {
  const { status, onPulled } = useEngine();
  return (
    <AccountProvider recordApiFailure={recordApiFailure} deskReady={status === "ready"} onPull={onPulled}>
      {children}
    </AccountProvider>
  );
}

/** The main screen, with the part of the preferences it reads and changes. */
function DeskScreen({ children }: { children: ReactNode }) {
  const { prefs, ready, setPrefs } = usePrefs();
  const screenPrefs = useMemo(
    () => ({
      ready,
      sidebarWidth: prefs.sidebarWidth,
      sidebarCollapsed: prefs.sidebarCollapsed,
      lastOpenLocalId: prefs.lastOpenLocalId,
      expandedProjectIds: prefs.expandedProjectIds,
    }),
    [ready, prefs.sidebarWidth, prefs.sidebarCollapsed, prefs.lastOpenLocalId, prefs.expandedProjectIds],
  );
  return (
    <MainScreen prefs={screenPrefs} setPrefs={setPrefs}>
      {children}
    </MainScreen>
  );
}

/** The signed-in desk of one account: its desk session around the account and the main screen. */
function SignedInDesk({ userId, lastEngine }: { userId: string; lastEngine: { current: SyncEngine | null } }) {
  const { bindSession } = useAuth();
  const { flush } = usePrefs();
  // Bound once per mount, so the desk never acts for a later session.
  const session = useMemo(() => bindSession(), [bindSession]);
  const origin = useMemo(() => buildSettings().apiBaseUrl, []);
  return (
    <EngineProvider userId={userId} origin={origin} session={session} savePreferences={flush} lastEngine={lastEngine}>
      <DeskAccount>
        <LibraryProvider>
          <DeskCommandsProvider>
            <DeskMenu />
            <DeskScreen>
              <DeskSessionLine />
              <Outlet />
            </DeskScreen>
          </DeskCommandsProvider>
        </LibraryProvider>
      </DeskAccount>
    </EngineProvider>
  );
}

function SignedInDeskForUser() {
  const { userId } = useAuth();
  // Outlives each account's desk, so that the editor's last commit after a desk closed still lands.
  const lastEngine = useRef<SyncEngine | null>(null);
  if (userId === null) return null;
  return <SignedInDesk key={userId} userId={userId} lastEngine={lastEngine} />;
}

function GatedLayout() {
  return (
    <SessionGate>
      <SignedInDeskForUser />
    </SessionGate>
  );
}

export function AppRoutes() {
  return (
    <Routes>
      <Route
        path={routePaths.signIn}
        element={
          <>
            <SignInMenu />
            <SignInPage />
          </>
        }
      />
      <Route element={<GatedLayout />}>
        <Route path={routePaths.home} element={<HomeView />} />
        <Route path={routePaths.desk} element={<PieceView />} />
        <Route path={routePaths.project} element={<BookPage />} />
        <Route path={routePaths.arc} element={<ArcPlaceholder />} />
        <Route path={routePaths.trash} element={<TrashPage />} />
      </Route>
      {/* Replace, so that Back never returns to a path the desk does not know. */}
      <Route path="*" element={<Navigate to={routePaths.home} replace />} />
    </Routes>
  );
}
