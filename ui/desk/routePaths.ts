import { generatePath } from "react-router";

export const routePaths = {
  signIn: "/sign-in",
  home: "/",
  desk: "/desk/:localId",
  project: "/project/:projectId",
  arc: "/arc/:id",
  trash: "/trash",
} as const;

export function deskPath(localId: string): string {
  return generatePath(routePaths.desk, { localId });
}

export function projectPath(projectId: number): string {
  return generatePath(routePaths.project, { projectId: String(projectId) });
}

export function arcPath(id: number | string): string {
  return generatePath(routePaths.arc, { id: String(id) });
}
