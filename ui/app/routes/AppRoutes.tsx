import { Navigate, Outlet, Route, Routes } from "react-router";
import { MainScreen } from "../../desk/MainScreen";
import { SessionGate } from "../../service/session/SessionGate";
import {
  ArcPlaceholder,
  DeskPlaceholder,
  HomePlaceholder,
  ProjectPlaceholder,
  SignInPlaceholder,
  TrashPlaceholder,
} from "./placeholderViews";
import { routePaths } from "./routePaths";

/** The layout every gated route shares: the session gate around the main screen. */
function GatedLayout() {
  return (
    <SessionGate>
      <MainScreen>
        <Outlet />
      </MainScreen>
    </SessionGate>
  );
}

export function AppRoutes() {
  return (
    <Routes>
      <Route path={routePaths.signIn} element={<SignInPlaceholder />} />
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
