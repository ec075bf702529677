import { Navigate, Outlet, Route, Routes } from "react-router";
import { MainScreen } from "../../desk/MainScreen";
import { AccountProvider, type ApiFailureRecord } from "../../service/account/AccountProvider";
import { eventTime, telemetry } from "../telemetry";
import { SessionGate } from "../../service/session/SessionGate";
import { SignInPage } from "../../service/session/SignInPage";
import { ArcPlaceholder, DeskPlaceholder, HomePlaceholder, ProjectPlaceholder, TrashPlaceholder } from "./placeholderViews";
import { routePaths } from "./routePaths";

/**
 * The layout every gated route shares: the session gate around the signed-in
 * desk (the account, then the main screen), rebuilt for every user id.
 */
const recordApiFailure = (failure: ApiFailureRecord) =>
  telemetry().record({ ts: eventTime(), event: "api_failure", ...failure });

function GatedLayout() {
  return (
    <SessionGate>
      <AccountProvider recordApiFailure={recordApiFailure}>
        <MainScreen>
          <Outlet />
        </MainScreen>
      </AccountProvider>
    </SessionGate>
  );
}

export function AppRoutes() {
  return (
    <Routes>
      <Route path={routePaths.signIn} element={<SignInPage />} />
      <Route element={<GatedLayout />}>
        <Route path={routePaths.home} element={<HomePlaceholder />} />
        <Route path={routePaths.desk} element={<DeskPlaceholder />} />
        <Route path={routePaths.project} element={<ProjectPlaceholder />} />
        <Route path={routePaths.arc} element={<ArcPlaceholder />} />
        <Route path={routePaths.trash} element={<TrashPlaceholder />} />
      </Route>
      {/* Replace, so that Back never returns to a path the desk does not know. */}
      <Route path="*" element={<Navigate to={routePaths.home} replace />} />
    </Routes>
  );
}
