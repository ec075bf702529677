import { render } from "@testing-library/react";
import type { ReactNode } from "react";
import { Route, Routes, useLocation, type Location } from "react-router";
import type { AccountRecord, BookRecord, DraftRecord, TrashAnswer } from "../../service";
import { AccountProvider } from "../../service/account/AccountProvider";
import { fakeRequestFunction, type RecordedRequest, type ScriptedAnswer } from "../../service/fakeRequestFunction";
import { accountRecord } from "../../service/recordFixtures";
import { useAuth } from "../../service/session/AuthProvider";
import type { StoredDocument } from "../../sync";
import { createScriptedTransport, type ScriptedTransport } from "../../sync/syncEngineTesting";
import type { CommandBus } from "../commands";
import { DeskRig, deskRigOwner } from "../deskTesting";
import { LibraryProvider } from "./LibraryProvider";

// The library's views over the whole signed-in desk: the desk rig (a desk session on an
// in-memory store and a scripted sync transport) with an account and the library, and a
// scripted service behind the Desk API. Tests only.

export interface FakeLibraryService {
  capabilities: string[];
  caps: AccountRecord["caps"];
  books: BookRecord[];
  archivedBooks: BookRecord[];
  trash: TrashAnswer;
  /** Answers by "METHOD /path/", consulted before the defaults for the account, the book list and Trash. */
  routes: Map<string, (request: RecordedRequest) => ScriptedAnswer>;
  requests: RecordedRequest[];
}

/** The envelope of a refusal. */
export function refusal(status: number, code: string, details: Record<string, unknown> = {}): ScriptedAnswer {
  return { status, body: { error: { code, message: code, ...details } } };
}

/** "METHOD /path/" of a recorded request. */
export function requestKey(request: RecordedRequest): string {
  return `${request.method} ${new URL(request.url).pathname}`;
}

export function createFakeLibraryService(capabilities: string[]) {
  const service: FakeLibraryService = {
    capabilities,
    caps: { ...accountRecord.caps },
    books: [],
    archivedBooks: [],
    trash: { drafts: [], projects: [] },
    routes: new Map(),
    requests: [],
  };
  const { fetchImpl } = fakeRequestFunction((request) => {
    service.requests.push(request);
    const key = requestKey(request);
    const route = service.routes.get(key);
    if (route !== undefined) return route(request);
    if (key === "GET /api/v1/desk/account/") {
      return { body: { ...accountRecord, caps: service.caps, apiCapabilities: service.capabilities } };
    }
    if (key === "GET /api/v1/desk/projects/") return { body: { active: service.books, archived: service.archivedBooks } };
    if (key === "GET /api/v1/desk/trash/") return { body: service.trash };
    return refusal(404, "not_found");
  });
  const sent = (key: string) => service.requests.filter((request) => requestKey(request) === key);
  return { service, fetchImpl, sent };
}

/** As the session gate does: the account's client binds to the token, so it opens once signed in. */
function SignedIn({ children }: { children: ReactNode }) {
  return useAuth().status === "authed" ? children : null;
}

function LocationProbe({ seen }: { seen: { location: Location | null } }) {
  seen.location = useLocation();
  return null;
}

export interface LibraryViewOptions {
  capabilities?: string[];
  /** The desk's pieces; the service lists them too. */
  docs?: StoredDocument[];
  online?: boolean;
  path?: string;
  /** Drafts the service answers when the desk pulls one it does not hold. */
  pulled?: DraftRecord[];
  /** Hands out the desk's command bus. */
  onBus?: (bus: CommandBus) => void;
  /** Sets up the service before anything asks it. */
  arrange?: (service: FakeLibraryService) => void;
}

/**
 * Renders the routes over a signed-in desk with the library. The service answers the account,
 * the book list and Trash from `service` (change them before the views ask), and anything else
 * from `service.routes`.
 */
export function renderLibraryView(routes: Array<{ path: string; element: ReactNode }>, options: LibraryViewOptions = {}) {
  const { service, fetchImpl, sent } = createFakeLibraryService(options.capabilities ?? ["projects", "trash", "delete"]);
  options.arrange?.(service);
  const transport: ScriptedTransport = createScriptedTransport();
  const listed = (options.docs ?? []).filter((doc) => doc.id !== null);
  const list = {
    answer: {
      documents: listed.map((doc) => ({
        id: doc.id,
        kind: doc.kind,
        title: doc.title,
        rev: doc.serverRev ?? 0,
        projectId: doc.projectId,
        archivedAt: doc.archivedAt,
        deletedAt: doc.deletedAt ?? null,
        createdAt: doc.updatedAt,
        updatedAt: doc.updatedAt,
      })),
      serverTime: "2025-03-01T10:00:00.000Z",
      purged: [],
    },
  };
  transport.script("list", ...Array.from({ length: 20 }, () => list));
  for (const record of options.pulled ?? []) transport.script("load", { answer: { document: record } });
  const seen: { location: Location | null } = { location: null };
  const view = render(
    <DeskRig
      transport={transport}
      docs={options.docs}
      online={options.online ?? true}
      path={options.path ?? "/"}
      onBus={options.onBus}
    >
      <SignedIn>
        <AccountProvider request={fetchImpl} baseUrl={deskRigOwner.origin}>
          <LibraryProvider>
            <LocationProbe seen={seen} />
            <Routes>
              {routes.map((route) => (
                <Route key={route.path} path={route.path} element={route.element} />
              ))}
              <Route path="*" element={<section data-route="elsewhere" />} />
            </Routes>
          </LibraryProvider>
        </AccountProvider>
      </SignedIn>
    </DeskRig>,
  );
  return { ...view, service, sent, transport, location: () => seen.location };
}
