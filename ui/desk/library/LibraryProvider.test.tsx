import { act, cleanup, render, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { setHostBridgeForTests } from "../../platform/host";
import { AccountProvider, useAccount, type AccountView } from "../../service/account/AccountProvider";
import { fakeRequestFunction, type RecordedRequest, type ScriptedAnswer } from "../../service/fakeRequestFunction";
import { accountRecord } from "../../service/recordFixtures";
import { useAuth } from "../../service/session/AuthProvider";
import { fakeSessionHost, sessionRecord } from "../../service/session/fakeSessionHost";
import type { StoredDocument } from "../../sync";
import { syncedPiece } from "../../sync/deskStoreFixtures";
import { createScriptedTransport, type ScriptedTransport } from "../../sync/syncEngineTesting";
import { DeskRig, deskRigOwner } from "../deskTesting";
import { useEngine, type EngineContextValue } from "../session";
import { LibraryUnavailableError } from "./libraryErrors";
import { bookPieceOf, bookRecord, draftRecordOf, trashedDraftOf } from "./libraryTesting";
import {
  LibraryProvider,
  useBookList,
  useLibraryActions,
  useTrashList,
  type BookListView,
  type TrashListView,
} from "./LibraryProvider";

// The provider over the desk rig (a desk session on an in-memory store and a scripted sync
// transport) and a scripted service behind the Desk API.

const emptyList = { answer: { documents: [], serverTime: "2025-03-01T10:00:00.000Z", purged: [] } };

/** The service: an account whose capabilities a test may change, and library routes. */
function fakeService(capabilities: string[]) {
  const service = {
    capabilities,
    books: [bookRecord(5, { title: "Tides" })],
    routes: new Map<string, (request: RecordedRequest) => ScriptedAnswer>(),
    requests: [] as string[],
  };
  const fake = fakeRequestFunction((request) => {
    const { pathname } = new URL(request.url);
    const key = `${request.method} ${pathname}`;
    service.requests.push(key);
    if (key === "GET /api/v1/desk/account/") {
      return { body: { ...accountRecord, apiCapabilities: service.capabilities } };
    }
    if (key === "GET /api/v1/desk/projects/") return { body: { active: service.books, archived: [] } };
    if (key === "GET /api/v1/desk/trash/") return { body: { drafts: [trashedDraftOf(40)], projects: [] } };
    const route = service.routes.get(key);
    return route === undefined ? { status: 500, body: "" } : route(request);
  });
  return { service, fetchImpl: fake.fetchImpl, count: (key: string) => service.requests.filter((made) => made === key).length };
}

interface Seen {
  books?: BookListView;
  trash?: TrashListView;
  account?: AccountView;
  desk?: EngineContextValue;
  actions?: ReturnType<typeof useLibraryActions>;
}

function Probe({ seen }: { seen: Seen }) {
  seen.books = useBookList();
  seen.trash = useTrashList();
  seen.account = useAccount();
  seen.desk = useEngine();
  seen.actions = useLibraryActions();
  return null;
}

/** As the session gate does: the account's client binds to the token, so it opens once signed in. */
function SignedIn({ children }: { children: ReactNode }) {
  return useAuth().status === "authed" ? children : null;
}

let transport: ScriptedTransport;

beforeEach(() => {
  setHostBridgeForTests(fakeSessionHost(sessionRecord("tok-1", "7")).bridge);
  transport = createScriptedTransport();
  transport.script("list", emptyList, emptyList, emptyList);
});

afterEach(() => {
  cleanup();
  setHostBridgeForTests(null);
});

function renderLibrary(capabilities: string[], options: { online?: boolean; docs?: StoredDocument[] } = {}) {
  const { service, fetchImpl, count } = fakeService(capabilities);
  const seen: Seen = {};
  let focus: ((focused: boolean) => void) | null = null;
  render(
    <DeskRig transport={transport} online={options.online ?? true} docs={options.docs} onFocus={(handler) => (focus = handler)}>
      <SignedIn>
        <AccountProvider request={fetchImpl} baseUrl={deskRigOwner.origin}>
          <LibraryProvider>
            <Probe seen={seen} />
          </LibraryProvider>
        </AccountProvider>
      </SignedIn>
    </DeskRig>,
  );
  return { service, seen, count, focusWindow: () => focus?.(true) };
}

describe("the book list of the desk", () => {
  it("lists the books when the desk opens with projects served", async () => {
    const { seen, count } = renderLibrary(["projects"]);
    await waitFor(() => expect(seen.books?.status).toBe("ready"));
    expect(seen.books).toMatchObject({ served: true, active: [bookRecord(5, { title: "Tides" })] });
    expect(count("GET /api/v1/desk/projects/")).toBe(1);
  });

  it("is unavailable without projects, and lists once the account offers it", async () => {
    const { seen, count, service } = renderLibrary([]);
    await waitFor(() => expect(seen.account?.status).toBe("ready"));
    await waitFor(() => expect(seen.books?.status).toBe("unavailable"));
    expect(seen.books?.served).toBe(false);
    expect(count("GET /api/v1/desk/projects/")).toBe(0);

    service.capabilities = ["projects"];
    await act(() => seen.account!.refresh());
    await waitFor(() => expect(seen.books?.status).toBe("ready"));
    expect(count("GET /api/v1/desk/projects/")).toBe(1);
  });

  it("adds a piece to a book and files the desk's copy of it there", async () => {
    const docs = [syncedPiece({ localId: "p31", id: 31 })];
    const { seen, service } = renderLibrary(["projects"], { docs });
    await waitFor(() => expect(seen.desk?.status).toBe("ready"));
    await waitFor(() => expect(seen.books?.status).toBe("ready"));
    const document = draftRecordOf(31, { projectId: 5, updatedAt: "2025-03-02T10:00:00.000Z" });
    service.routes.set("POST /api/v1/desk/projects/5/pieces/", () => ({ status: 201, body: { document } }));
    service.routes.set("GET /api/v1/desk/projects/5/", () => ({
      body: { project: bookRecord(5), pieces: [bookPieceOf(31, 5, 3)] },
    }));

    let id: number | undefined;
    await act(async () => {
      id = await seen.books!.createPiece(5, "Third");
    });
    expect(id).toBe(31);
    expect(seen.desk?.storedDocument("p31")?.projectId).toBe(5);
    expect(seen.books?.positions.get(31)).toBe(3);
    expect(seen.books?.details.get(5)?.pieces.map((piece) => piece.id)).toEqual([31]);
  });
});

describe("the trash list of the desk", () => {
  it("lists Trash when the desk opens and again after every pull", async () => {
    const { seen, count, focusWindow } = renderLibrary(["trash"]);
    await waitFor(() => expect(seen.trash?.status).toBe("ready"));
    expect(seen.trash).toMatchObject({ served: true, count: 1 });
    expect(seen.trash?.rows.map((row) => row.id)).toEqual([40]);
    await waitFor(() => expect(seen.desk?.lastPullAt).not.toBeNull());
    await waitFor(() => expect(count("GET /api/v1/desk/trash/")).toBeGreaterThan(0));
    const before = count("GET /api/v1/desk/trash/");

    act(() => focusWindow());
    await waitFor(() => expect(count("GET /api/v1/desk/trash/")).toBe(before + 1));
  });

  it("asks nothing offline, nor without the trash capability", async () => {
    const offline = renderLibrary(["trash"], { online: false });
    await waitFor(() => expect(offline.seen.account?.status).toBe("ready"));
    await waitFor(() => expect(offline.seen.trash?.served).toBe(true));
    expect(offline.seen.trash?.status).toBe("idle");
    cleanup();

    const unserved = renderLibrary([]);
    await waitFor(() => expect(unserved.seen.account?.status).toBe("ready"));
    await waitFor(() => expect(unserved.seen.desk?.lastPullAt).not.toBeNull());
    expect(unserved.seen.trash).toMatchObject({ served: false, status: "idle", count: null });
    expect(offline.count("GET /api/v1/desk/trash/") + unserved.count("GET /api/v1/desk/trash/")).toBe(0);
  });

  it("keeps one notice for every view of the desk", async () => {
    const { seen } = renderLibrary(["trash"]);
    await waitFor(() => expect(seen.trash?.status).toBe("ready"));
    let key = 0;
    act(() => {
      key = seen.trash!.say("Restored.");
    });
    expect(seen.trash?.notice).toMatchObject({ key, text: "Restored.", tone: "polite" });
    act(() => seen.trash!.clearNotice(key));
    expect(seen.trash?.notice).toBeNull();
  });
});

describe("outside the library", () => {
  function Outside({ seen }: { seen: { books?: BookListView } }) {
    seen.books = useBookList();
    return null;
  }

  it("the book list is unavailable and its changes fail with projects_not_served", async () => {
    const seen: { books?: BookListView } = {};
    render(<Outside seen={seen} />);
    expect(seen.books).toMatchObject({ status: "unavailable", served: false });
    const error = await seen.books!.createProject("story", "Harbour").catch((reason: unknown) => reason);
    expect(error).toBeInstanceOf(LibraryUnavailableError);
    expect(error).toMatchObject({ code: "projects_not_served" });
  });

  it.each([
    ["useTrashList", () => useTrashList()],
    ["useLibraryActions", () => useLibraryActions()],
  ])("%s refuses to work", (name, hook) => {
    function Bad() {
      hook();
      return null;
    }
    const quiet = console.error;
    console.error = () => undefined;
    try {
      expect(() => render(<Bad />)).toThrow(`${name} must be used inside <LibraryProvider>`);
    } finally {
      console.error = quiet;
    }
  });
});
