import { DeskApiError } from "./errors";
import { isIdentifier } from "./contracts/scalars";

// The Desk API's route templates: the path of each route with its
// placeholders and without its query. A failure is reported under its
// route's template; paths are built by filling the templates in.

const drafts = "/api/v1/desk/drafts/{id}/";
const shareLink = `${drafts}share/{linkId}/`;
const shareComment = `${shareLink}comments/{commentId}/`;

export const routeTemplates = {
  versionPin: `${drafts}versions/`,
  versionRestore: `${drafts}versions/{versionId}/restore/`,
  draftProject: `${drafts}project/`,
  draftDelete: drafts,
  draftRestore: `${drafts}restore/`,
  draftPurge: `${drafts}purge/`,
  trash: "/api/v1/desk/trash/",

  projects: "/api/v1/desk/projects/",
  project: "/api/v1/desk/projects/{id}/",
  projectArchive: "/api/v1/desk/projects/{id}/archive/",
  projectRestore: "/api/v1/desk/projects/{id}/restore/",
  projectPurge: "/api/v1/desk/projects/{id}/purge/",
  projectPieces: "/api/v1/desk/projects/{id}/pieces/",
  projectOrder: "/api/v1/desk/projects/{id}/order/",

  account: "/api/v1/desk/account/",
  preferences: "/api/v1/desk/preferences/",
  progress: "/api/v1/desk/progress/",
  goal: "/api/v1/desk/goal/",
  timezone: "/api/v1/desk/timezone/",
  export: "/api/desk/export/",

  toolRun: `${drafts}tools/{toolKey}/`,
  runs: `${drafts}runs/`,
  run: `${drafts}runs/{shortId}/`,
  textRun: "/api/v1/tools/{toolKey}/",
  toolsStatus: "/api/v1/tools/",
  workshop: `${drafts}workshop/`,
  audio: `${drafts}audio/`,
  scansion: `${drafts}scansion/`,
  form: `${drafts}form/`,
  scaffolds: "/api/v1/desk/scaffolds/",
  rhymes: "/api/v1/desk/rhymes/",
  craft: "/api/v1/desk/craft/",
  device: "/api/v1/desk/craft/{slug}/",
  shareLinks: `${drafts}share/`,
  shareLink,
  shareComments: `${shareLink}comments/`,
  shareComment,
  shareCommentReport: `${shareComment}report/`,
  shareCommentBlock: `${shareComment}block/`,
  arc: "/api/v1/desk/arc/",
  arcReport: "/api/v1/desk/arc/{id}/",

  publication: `${drafts}publish/`,
  publishThemes: `${drafts}publish/themes/`,
  inbox: "/api/v1/community/inbox/",
} as const;

export type RouteKey = keyof typeof routeTemplates;

type PlaceholdersOf<T extends string> = T extends `${string}{${infer Name}}${infer Rest}`
  ? Name | PlaceholdersOf<Rest>
  : never;

/** The values of a route's placeholders: identifiers as numbers, slugs and keys as text. */
export type RouteParams<K extends RouteKey> = Record<PlaceholdersOf<(typeof routeTemplates)[K]>, number | string>;

/**
 * The path of a route with its placeholders filled in. A number must be a
 * service identifier, else DeskApiError `invalid_request` (nothing is sent);
 * text is written unchanged, so it must already satisfy its own rule.
 */
export function routePath<K extends RouteKey>(key: K, params: RouteParams<K>): string {
  const values = params as Record<string, number | string>;
  return routeTemplates[key].replace(/\{(\w+)\}/g, (_, name: string) => {
    const value = values[name];
    if (typeof value === "string") return value;
    if (!isIdentifier(value)) throw new DeskApiError("invalid_request");
    return String(value);
  });
}
