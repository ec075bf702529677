import { act, cleanup, configure, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setHostBridgeForTests } from "../../platform/host";
import type { BookRecord } from "../../service";
import type { RecordedRequest } from "../../service/fakeRequestFunction";
import { fakeSessionHost, sessionRecord } from "../../service/session/fakeSessionHost";
import { documentOfText } from "../../sync";
import { storedDocument, syncedPiece } from "../../sync/deskStoreFixtures";
import { serverRecord } from "../../sync/syncEngineTesting";
import { bookPieceOf, bookRecord, deferred, draftRecordOf, trashedDraftOf } from "../library/libraryTesting";
import { refusal, renderLibraryView, requestKey, type LibraryViewOptions } from "../library/libraryViewTesting";
import { useEngine, type EngineContextValue } from "../session";
import { Sidebar, type SidebarProps } from "./Sidebar";

// The sidebar over a signed-in desk with the library: a desk session on an in-memory store, a
// scripted sync transport, and a scripted service behind the Desk API.

const at = "2025-03-01T10:00:00.000Z";

// A move or a sign-out goes through the desk session, the library and the scripted service in
// turn; on a busy machine that takes longer than the default bounds of a wait and of a test.
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 20000 });

interface Seen {
  desk: EngineContextValue | null;
  newAnchors: DOMRect[];
  expandedSets: number[][];
  deletedPieces: string[];
  deletedBooks: number[];
  kept: string[];
  removed: string[];
  opened: number;
}

/** The sidebar as the screen mounts it, with every call it makes to the screen recorded. */
function Harness({ seen, initialExpanded, extra }: { seen: Seen; initialExpanded: number[]; extra: Partial<SidebarProps> }) {
  seen.desk = useEngine();
  const [expanded, setExpanded] = useState(initialExpanded);
  return (
    <Sidebar
      onNew={(anchor) => seen.newAnchors.push(anchor)}
      expandedProjectIds={expanded}
      setExpandedProjectIds={(ids) => {
        seen.expandedSets.push(ids);
        setExpanded(ids);
      }}
      onDeletePiece={(localId) => seen.deletedPieces.push(localId)}
      onDeleteBook={(id) => seen.deletedBooks.push(id)}
      goneActions={{
        keep: async (localId) => seen.kept.push(localId),
        remove: async (localId) => seen.removed.push(localId),
      }}
      onOpen={() => seen.opened++}
      {...extra}
    />
  );
}

interface SidebarOptions extends LibraryViewOptions {
  expanded?: number[];
  props?: Partial<SidebarProps>;
  books?: BookRecord[];
  archivedBooks?: BookRecord[];
}

function renderSidebar(options: SidebarOptions = {}) {
  const seen: Seen = {
    desk: null,
    newAnchors: [],
    expandedSets: [],
    deletedPieces: [],
    deletedBooks: [],
    kept: [],
    removed: [],
    opened: 0,
  };
  const element = <Harness seen={seen} initialExpanded={options.expanded ?? []} extra={options.props ?? {}} />;
  // The same element on every route the sidebar sends the writer to, so it stays mounted.
  const routes = ["/", "/desk/:localId", "/project/:projectId", "/trash"].map((path) => ({ path, element }));
  const view = renderLibraryView(routes, options);
  // Before the library asks: it lists books once the account has loaded.
  view.service.books = options.books ?? [];
  view.service.archivedBooks = options.archivedBooks ?? [];
  const sentTo = (key: string) => view.service.requests.filter((request) => requestKey(request) === key);
  return { ...view, seen, sentTo };
}

beforeEach(() => {
  setHostBridgeForTests(fakeSessionHost(sessionRecord("tok-1", "7")).bridge);
});

afterEach(() => {
  cleanup();
  setHostBridgeForTests(null);
});

const nav = () => screen.getByRole("navigation", { name: "Your drafts" });
/** The sidebar, also while a dialog hides it from the accessibility tree; null once signed out. */
const mounted = () => screen.queryByRole("navigation", { name: "Your drafts", hidden: true });
const rowLink = (localId: string) => document.querySelector<HTMLElement>(`[data-sidebar-row][data-local-id="${localId}"]`);
const listedIds = (within: Element) =>
  [...within.querySelectorAll<HTMLElement>("[data-sidebar-row]")].map((link) => link.dataset.localId);
/** A copy of a group's rows (the list is flat), to read; null when the group is not shown. */
function group(name: string): HTMLElement | null {
  const rows = nav().querySelectorAll(`[data-group="${name}"]`);
  if (rows.length === 0) return null;
  const copy = document.createElement("div");
  for (const row of rows) copy.append(row.cloneNode(true));
  return copy;
}

async function ready(seen: Seen) {
  await waitFor(() => expect(seen.desk?.status).toBe("ready"));
}

/**
 * Waits for a row, then opens its menu with its "⋯" button from the keyboard. (A click from a
 * script counts as a screen reader's, for which the menu keeps the focus itself.)
 */
async function openMenuOf(name: string): Promise<HTMLElement> {
  const button = await screen.findByRole("button", { name: `Actions for ${name}` });
  act(() => button.focus());
  key("Enter");
  const menu = await screen.findByRole("menu");
  await waitFor(() => expect(document.activeElement?.getAttribute("role")).toBe("menuitem"));
  expect(menu.contains(document.activeElement)).toBe(true);
  return menu;
}

/** A menu's items as read: label, usable, and the reason under it. */
function entries(menu: HTMLElement) {
  return within(menu)
    .getAllByRole("menuitem")
    .map((item) => {
      const describedBy = item.getAttribute("aria-describedby");
      const reason = describedBy === null ? null : (document.getElementById(describedBy)?.textContent ?? null);
      const labelledBy = item.getAttribute("aria-labelledby");
      const label = labelledBy === null ? item.textContent : document.getElementById(labelledBy)?.textContent;
      return { label, disabled: item.getAttribute("aria-disabled") === "true", reason };
    });
}

function choose(menu: HTMLElement, label: string) {
  const item = within(menu).getByRole("menuitem", { name: label });
  act(() => item.click());
}

function key(name: string, options: Partial<KeyboardEventInit> = {}) {
  fireEvent.keyDown(document.activeElement!, { key: name, ...options });
  fireEvent.keyUp(document.activeElement!, { key: name, ...options });
}

const bodyOf = (requests: RecordedRequest[]) => requests.map((request) => request.body);

/** Until the books are listed, a piece filed in one is loose: wait for p1 under its expanded book. */
async function inBook() {
  await waitFor(() => expect(listedIds(group("books") ?? nav())).toEqual(["p1"]));
  expect(group("books")).not.toBeNull();
}

describe("the sidebar's groups", () => {
  it("shows the books, the loose drafts, what is set aside and Trash with its count", async () => {
    const docs = [
      syncedPiece({ localId: "p1", id: 12, title: "Night Ferry" }),
      syncedPiece({ localId: "p2", id: 13, title: "Low Tide", archivedAt: at }),
      syncedPiece({ localId: "p3", id: 14, title: "Harbour", projectId: 5 }),
    ];
    const view = renderSidebar({
      docs,
      books: [bookRecord(5, { title: "Tides", pieceCount: 1 })],
      archivedBooks: [bookRecord(8, { title: "Old Songs" })],
    });
    view.service.trash = { drafts: [trashedDraftOf(40)], projects: [] };

    const trash = await screen.findByRole("button", { name: "Trash (1)" });
    await screen.findByRole("button", { name: "Tides, Poetry collection, 1 piece" });
    expect(
      within(nav())
        .getAllByRole("heading")
        .map((heading) => heading.textContent),
    ).toEqual(["Books", "Loose drafts"]);
    // A collapsed book shows none of its pieces; the loose group holds the unfiled one.
    expect(listedIds(group("books")!)).toEqual([]);
    expect(listedIds(group("loose")!)).toEqual(["p1"]);

    const toggle = screen.getByRole("button", { name: "Set aside · 2" });
    expect(toggle.getAttribute("aria-expanded")).toBe("false");
    expect(listedIds(group("set-aside")!)).toEqual([]);
    act(() => toggle.click());
    expect(toggle.getAttribute("aria-expanded")).toBe("true");
    expect(listedIds(group("set-aside")!)).toEqual(["p2"]);
    expect(within(group("set-aside")!).getByRole("button", { name: /^Old Songs/ })).toBeDefined();
    // A set-aside book has no disclosure.
    expect(within(group("set-aside")!).queryByRole("button", { expanded: false, name: /Old Songs,/ })).toBeNull();

    act(() => trash.click());
    await waitFor(() => expect(view.location()?.pathname).toBe("/trash"));
    expect(trash.getAttribute("aria-current")).toBe("page");
    expect(view.seen.opened).toBe(1);
  });

  it("lists every piece as loose and shows no books when books are not served", async () => {
    const docs = [syncedPiece({ localId: "p3", id: 14, projectId: 5 })];
    const view = renderSidebar({ capabilities: ["trash", "delete"], docs, books: [bookRecord(5)] });
    await ready(view.seen);
    await waitFor(() => expect(listedIds(group("loose")!)).toEqual(["p3"]));
    expect(group("books")).toBeNull();
    expect(
      within(nav())
        .getAllByRole("heading")
        .map((heading) => heading.textContent),
    ).toEqual(["Loose drafts"]);
  });

  it("says No drafts yet on a ready desk with no pieces and no books", async () => {
    const view = renderSidebar();
    await ready(view.seen);
    await screen.findByText("No drafts yet");
    expect(screen.queryByText(/Set aside ·/)).toBeNull();
  });

  it.each([
    ["a trashed piece with unsent changes", [storedDocument("t1", { id: 14, title: "Gull", deletedAt: at })], ["t1"]],
    ["nothing in Trash on this desk", [syncedPiece()], null],
  ])("without Trash served shows a plain Trash heading over %s", async (_, docs, trashed) => {
    const view = renderSidebar({ capabilities: ["projects", "delete"], docs, online: false });
    await ready(view.seen);
    await waitFor(() => expect(listedIds(nav()).length).toBe(docs.length));
    expect(screen.queryByRole("button", { name: /^Trash/ })).toBeNull();
    if (trashed === null) {
      expect(group("trash")).toBeNull();
      return;
    }
    expect(within(group("trash")!).getByRole("heading").textContent).toBe("Trash");
    expect(listedIds(group("trash")!)).toEqual(trashed);
    expect(rowLink("t1")?.textContent).toContain("In Trash — unsent changes");
  });
});

describe("a piece's row", () => {
  it("shows the title, the preview or Empty, and a chip only when the piece is not synced", async () => {
    const docs = [
      syncedPiece({ localId: "p1", id: 12, title: "Night Ferry", editedAt: "2025-03-01T10:03:00.000Z" }),
      storedDocument("p2", {
        title: "Untitled draft",
        contentJson: documentOfText("\n  first line  \nsecond"),
        editedAt: "2025-03-01T10:02:00.000Z",
      }),
      syncedPiece({
        localId: "p3",
        id: 13,
        title: "Blank",
        contentJson: documentOfText(""),
        editedAt: "2025-03-01T10:01:00.000Z",
      }),
    ];
    const view = renderSidebar({ docs, online: false, path: "/desk/p1" });
    await ready(view.seen);
    await waitFor(() => expect(listedIds(nav())).toEqual(["p1", "p2", "p3"]));

    const read = (localId: string) => {
      const link = rowLink(localId)!;
      return {
        title: link.querySelector(".sidebar-row__title")?.textContent,
        detail: link.querySelector(".sidebar-row__detail")?.textContent,
        chip: link.querySelector(".chip")?.className ?? null,
        chipText: link.querySelector(".chip")?.textContent ?? null,
        state: link.dataset.syncState,
        current: link.getAttribute("aria-current"),
      };
    };
    expect(read("p1")).toEqual({
      title: "Night Ferry",
      detail: "their ferry",
      chip: null,
      chipText: null,
      state: "synced",
      current: "page",
    });
    expect(read("p2")).toEqual({
      title: "Untitled",
      detail: "first line",
      chip: "sidebar-row__chip chip chip--pending",
      chipText: "Unsent",
      state: "pending",
      current: null,
    });
    expect(read("p3")).toMatchObject({ detail: "Empty", chip: null });
    expect(rowLink("p1")?.getAttribute("href")).toBe("/desk/p1");
  });

  it("marks a piece deleted forever with where its words are and its chip", async () => {
    const gone = storedDocument("g1", { title: "Lost", serverGoneAt: at });
    const view = renderSidebar({ docs: [gone], online: false });
    await ready(view.seen);
    const link = await waitFor(() => rowLink("g1")!);
    expect(link.querySelector(".sidebar-row__detail")?.textContent).toBe("Words only on this desk");
    expect(link.querySelector(".chip")?.textContent).toBe("Deleted forever");
  });

  it.each([
    ["F2", {}, { path: "/desk/p1", caret: "title", archived: false }],
    ["Backspace", { ctrlKey: true }, { path: "/", caret: undefined, archived: true }],
    ["Delete", { metaKey: true }, { path: "/", caret: undefined, archived: true }],
  ])("%s with %j on a piece", async (name, modifiers, want) => {
    const view = renderSidebar({ docs: [syncedPiece()], online: false });
    await ready(view.seen);
    const link = await waitFor(() => rowLink("p1")!);
    // The key is taken: its own default action does not run.
    expect(fireEvent.keyDown(link, { key: name, ...modifiers })).toBe(false);
    await waitFor(() => expect(view.location()?.pathname).toBe(want.path));
    expect((view.location()?.state as { caret?: string } | null)?.caret).toBe(want.caret);
    await waitFor(() => expect(view.seen.desk?.storedDocument("p1")?.archivedAt !== null).toBe(want.archived));
    if (want.archived) expect(listedIds(group("loose") ?? nav())).not.toContain("p1");
  });

  it.each([
    ["a piece leaves Backspace alone", syncedPiece(), "Backspace", {}],
    ["a piece leaves Shift+F2 alone", syncedPiece(), "F2", { shiftKey: true }],
    ["a piece leaves Ctrl+Alt+Delete alone", syncedPiece(), "Delete", { altKey: true, ctrlKey: true }],
    ["a piece deleted forever ignores F2", storedDocument("p1", { serverGoneAt: at }), "F2", {}],
    [
      "a piece deleted forever ignores Ctrl+Backspace",
      storedDocument("p1", { serverGoneAt: at }),
      "Backspace",
      { ctrlKey: true },
    ],
    ["a trashed piece ignores F2", storedDocument("p1", { id: 12, deletedAt: at }), "F2", {}],
  ])("%s", async (_, doc, name, modifiers) => {
    const view = renderSidebar({ docs: [doc], online: false });
    await ready(view.seen);
    const link = await waitFor(() => rowLink("p1")!);
    expect(fireEvent.keyDown(link, { key: name, ...modifiers })).toBe(true);
    expect(view.location()?.pathname).toBe("/");
  });
});

describe("a row's menu", () => {
  it("opens from ⋯ on its first item, moves between usable items and wraps, and Escape gives the focus back", async () => {
    const view = renderSidebar({ docs: [syncedPiece()], books: [bookRecord(5, { title: "Tides" })] });
    await ready(view.seen);
    const menu = await openMenuOf("Night Ferry");
    expect(entries(menu).map((entry) => entry.label)).toEqual([
      "Open",
      "Rename",
      "Move to",
      "Set aside",
      "Show versions",
      "Move to Trash",
    ]);
    expect(document.activeElement?.textContent).toBe("Open");
    key("ArrowUp");
    expect(document.activeElement?.textContent).toBe("Move to Trash");
    key("ArrowDown");
    expect(document.activeElement?.textContent).toBe("Open");
    key("Escape");
    await waitFor(() => expect(screen.queryByRole("menu")).toBeNull());
    await waitFor(() => expect(document.activeElement).toBe(screen.getByRole("button", { name: "Actions for Night Ferry" })));
  });

  it("shows a disabled item's reason under it and passes over it", async () => {
    const view = renderSidebar({
      capabilities: ["trash", "delete"],
      docs: [syncedPiece()],
      props: { onShowVersions: undefined },
    });
    await ready(view.seen);
    const menu = await openMenuOf("Night Ferry");
    expect(entries(menu).filter((entry) => entry.disabled)).toEqual([
      { label: "Move to", disabled: true, reason: "Soon" },
      { label: "Show versions", disabled: true, reason: "Soon" },
    ]);
    key("ArrowDown");
    key("ArrowDown");
    expect(document.activeElement?.textContent).toBe("Set aside");
  });

  it.each([
    [
      "a right click at the pointer",
      (row: HTMLElement) => fireEvent.contextMenu(row, { clientX: 1000, clientY: 700 }),
      "804px",
      "568px",
    ],
    [
      "Shift+F10 at the row",
      (row: HTMLElement) => {
        act(() => row.querySelector<HTMLElement>("[data-sidebar-row]")!.focus());
        key("F10", { shiftKey: true });
      },
      "24px",
      "8px",
    ],
  ])("opens on %s, kept inside the window", async (_, open, left, top) => {
    // jsdom's window is 1024 × 768 and its elements have no size.
    const view = renderSidebar({ docs: [syncedPiece()] });
    await ready(view.seen);
    const row = await waitFor(() => rowLink("p1")!.closest<HTMLElement>(".sidebar-row")!);
    open(row);
    await screen.findByRole("menu");
    const anchor = document.querySelector<HTMLElement>(".row-menu__anchor")!;
    expect([anchor.style.left, anchor.style.top]).toEqual([left, top]);
  });

  it("Open and Rename open the piece, Rename with its title to edit", async () => {
    const view = renderSidebar({ docs: [syncedPiece()] });
    await ready(view.seen);
    choose(await openMenuOf("Night Ferry"), "Rename");
    await waitFor(() => expect(view.location()?.pathname).toBe("/desk/p1"));
    expect(view.location()?.state).toEqual({ caret: "title" });
    const renamed = view.location()?.key;
    choose(await openMenuOf("Night Ferry"), "Open");
    await waitFor(() => expect(view.location()?.key).not.toBe(renamed));
    expect(view.location()).toMatchObject({ pathname: "/desk/p1", state: null });
    expect(view.seen.opened).toBe(2);
  });

  it("Set aside and Restore go through the desk", async () => {
    const view = renderSidebar({ docs: [syncedPiece()], online: false });
    await ready(view.seen);
    choose(await openMenuOf("Night Ferry"), "Set aside");
    await waitFor(() => expect(view.seen.desk?.storedDocument("p1")?.archivedAt).not.toBeNull());
    act(() => screen.getByRole("button", { name: "Set aside · 1" }).click());
    choose(await openMenuOf("Night Ferry"), "Restore");
    await waitFor(() => expect(view.seen.desk?.storedDocument("p1")?.archivedAt).toBeNull());
  });

  it("opens Move to on Right or Enter, and Left or Escape goes back to its item", async () => {
    const books = [bookRecord(5, { title: "Tides" })];
    const view = renderSidebar({ docs: [syncedPiece()], books });
    await ready(view.seen);
    // The books are listed: "Move to" has somewhere to go.
    await waitFor(() => expect(group("books")).not.toBeNull());
    const menu = await openMenuOf("Night Ferry");
    const moveTo = within(menu).getByRole("menuitem", { name: "Move to" });
    for (const [opener, closer] of [
      ["ArrowRight", "ArrowLeft"],
      ["Enter", "Escape"],
    ] as const) {
      act(() => moveTo.focus());
      key(opener);
      const submenu = await screen.findByRole("menu", { name: "Move to" });
      await waitFor(() => expect(document.activeElement?.textContent).toBe("Tides"));
      expect(entries(submenu).map((entry) => entry.label)).toEqual(["Tides"]);
      key(closer);
      await waitFor(() => expect(screen.queryByRole("menu", { name: "Move to" })).toBeNull());
      expect(document.activeElement).toBe(moveTo);
    }
    expect(screen.getByRole("menu")).toBe(menu);
  });

  it("Move to files the piece in the chosen book", async () => {
    const books = [bookRecord(5, { title: "Tides" }), bookRecord(6, { title: "Anchors" })];
    const view = renderSidebar({ docs: [syncedPiece({ projectId: 5 })], books, expanded: [5] });
    view.service.routes.set("GET /api/v1/desk/projects/5/", () => ({
      body: { project: books[0], pieces: [bookPieceOf(12, 5, 1)] },
    }));
    view.service.routes.set("PUT /api/v1/desk/drafts/12/project/", () => ({
      body: { document: draftRecordOf(12, { projectId: 6, updatedAt: "2025-03-01T10:05:00.000Z" }) },
    }));
    await ready(view.seen);
    await inBook();
    const menu = await openMenuOf("Night Ferry");
    act(() => within(menu).getByRole("menuitem", { name: "Move to" }).focus());
    key("ArrowRight");
    const submenu = await screen.findByRole("menu", { name: "Move to" });
    expect(entries(submenu).map((entry) => entry.label)).toEqual(["Loose drafts", "Anchors"]);
    await waitFor(() => expect(submenu.contains(document.activeElement)).toBe(true));
    choose(submenu, "Anchors");
    await waitFor(() => expect(bodyOf(view.sentTo("PUT /api/v1/desk/drafts/12/project/"))).toEqual([{ projectId: 6 }]));
    await waitFor(() => expect(view.seen.desk?.storedDocument("p1")?.projectId).toBe(6));
    expect(nav().querySelector("[role=alert]")?.textContent).toBe("");
  });

  it.each([
    [
      "a loose-draft limit",
      refusal(403, "capped", { cap: "looseDrafts" }),
      "This desk keeps 20 loose drafts at a time. File one in a book or set one aside.",
    ],
    ["a stale order", refusal(409, "order_stale"), "The order is out of date — reload and try again."],
    ["anything else", refusal(500, "server_error"), "That piece could not be moved."],
  ])("a move refused with %s says so in the alert line, and the next move clears it", async (_, answer, sentence) => {
    const view = renderSidebar({
      docs: [syncedPiece({ projectId: 5 })],
      books: [bookRecord(5, { title: "Tides" })],
      expanded: [5],
    });
    let answers = [answer, { body: { document: draftRecordOf(12, { updatedAt: "2025-03-01T10:05:00.000Z" }) } }];
    view.service.routes.set("PUT /api/v1/desk/drafts/12/project/", () => {
      const [next, ...rest] = answers;
      answers = rest;
      return next!;
    });
    await ready(view.seen);
    await inBook();
    const alert = nav().querySelector("[role=alert]")!;
    for (const want of [sentence, ""]) {
      const menu = await openMenuOf("Night Ferry");
      act(() => within(menu).getByRole("menuitem", { name: "Move to" }).click());
      choose(await screen.findByRole("menu", { name: "Move to" }), "Loose drafts");
      await waitFor(() => expect(alert.textContent).toBe(want));
    }
    expect(bodyOf(view.sentTo("PUT /api/v1/desk/drafts/12/project/"))).toEqual([{ projectId: null }, { projectId: null }]);
  });

  it("Move to Trash trashes the piece, and it leaves the sidebar; the desk hears the trash work start and end", async () => {
    const busy: boolean[] = [];
    const view = renderSidebar({ docs: [syncedPiece()], props: { onTrashBusyChange: (running) => busy.push(running) } });
    view.service.routes.set("DELETE /api/v1/desk/drafts/12/", () => ({ body: { deleted: true, deletedAt: at, rev: 4 } }));
    await ready(view.seen);
    choose(await openMenuOf("Night Ferry"), "Move to Trash");
    await waitFor(() => expect(rowLink("p1")).toBeNull());
    expect(view.sentTo("DELETE /api/v1/desk/drafts/12/")).toHaveLength(1);
    expect(view.seen.desk?.storedDocument("p1")?.deletedAt).toBe(at);
    await waitFor(() => expect(busy).toEqual([true, false]));
  });

  it("offers no trash work while the desk runs one", async () => {
    const view = renderSidebar({ docs: [syncedPiece()], props: { trashBusy: true } });
    await ready(view.seen);
    const menu = await openMenuOf("Night Ferry");
    expect(entries(menu).at(-1)).toEqual({ label: "Move to Trash", disabled: true, reason: null });
  });

  it.each([
    [
      "a piece",
      { capabilities: ["projects", "delete"], docs: [syncedPiece()] } as SidebarOptions,
      "Night Ferry",
      "Delete…",
      { pieces: ["p1"], books: [] },
    ],
    [
      "a set-aside book",
      { capabilities: ["projects", "delete"], archivedBooks: [bookRecord(8, { title: "Old Songs" })] } as SidebarOptions,
      "Old Songs",
      "Delete book…",
      { pieces: [], books: [8] },
    ],
  ])("without Trash, deleting %s asks the screen", async (_, options, name, label, want) => {
    const view = renderSidebar(options);
    await ready(view.seen);
    if (options.archivedBooks !== undefined) {
      const toggle = await screen.findByRole("button", { name: "Set aside · 1" });
      act(() => toggle.click());
    }
    choose(await openMenuOf(name), label);
    expect({ pieces: view.seen.deletedPieces, books: view.seen.deletedBooks }).toEqual(want);
  });

  it("Show versions asks the screen for the piece's versions", async () => {
    const shown: string[] = [];
    const view = renderSidebar({ docs: [syncedPiece()], props: { onShowVersions: (localId) => shown.push(localId) } });
    await ready(view.seen);
    choose(await openMenuOf("Night Ferry"), "Show versions");
    expect(shown).toEqual(["p1"]);
  });

  it("restores a trashed piece from its menu", async () => {
    const trashed = syncedPiece({ localId: "t1", id: 14, title: "Gull", deletedAt: at, syncState: "error" });
    const view = renderSidebar({ docs: [trashed] });
    view.service.routes.set("POST /api/v1/desk/drafts/14/restore/", () => ({
      body: { document: draftRecordOf(14, { title: "Gull", updatedAt: "2025-03-01T10:05:00.000Z" }) },
    }));
    await ready(view.seen);
    const menu = await openMenuOf("Gull");
    expect(entries(menu).map((entry) => entry.label)).toEqual(["Open", "Restore"]);
    choose(menu, "Restore");
    await waitFor(() => expect(view.seen.desk?.storedDocument("t1")?.deletedAt ?? null).toBeNull());
    expect(view.sentTo("POST /api/v1/desk/drafts/14/restore/")).toHaveLength(1);
  });

  it("keeps a piece deleted forever as new, or deletes it from this desk once the writer confirms", async () => {
    const gone = storedDocument("g1", { title: "Lost", serverGoneAt: at });
    const view = renderSidebar({ docs: [gone], online: false });
    await ready(view.seen);
    choose(await openMenuOf("Lost"), "Keep as a new piece");
    expect(view.seen.kept).toEqual(["g1"]);

    for (const answer of ["Cancel", "Delete"]) {
      choose(await openMenuOf("Lost"), "Delete from this desk…");
      const dialog = await screen.findByRole("alertdialog", { name: "Delete “Lost” from this desk?" });
      expect(dialog.textContent).toContain("this is the only copy of its words");
      act(() => within(dialog).getByRole("button", { name: answer }).click());
      await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    }
    expect(view.seen.removed).toEqual(["g1"]);
  });
});

describe("a book's row", () => {
  it("expands to its pieces in their order, fetched for it, and remembers which books are expanded", async () => {
    const book = bookRecord(5, { title: "Tides", pieceCount: 2 });
    const docs = [
      syncedPiece({ localId: "p1", id: 12, title: "First", projectId: 5 }),
      syncedPiece({ localId: "p2", id: 13, title: "Second", projectId: 5 }),
    ];
    const view = renderSidebar({ docs, books: [book] });
    view.service.routes.set("GET /api/v1/desk/projects/5/", () => ({
      body: { project: book, pieces: [bookPieceOf(13, 5, 1), bookPieceOf(12, 5, 2)] },
    }));
    const disclosure = await screen.findByRole("button", { name: "Tides, Poetry collection, 2 pieces" });
    expect([disclosure.getAttribute("aria-expanded"), disclosure.textContent]).toEqual(["false", "▸"]);
    expect(view.sentTo("GET /api/v1/desk/projects/5/")).toHaveLength(0);

    act(() => disclosure.click());
    expect([disclosure.getAttribute("aria-expanded"), disclosure.textContent]).toEqual(["true", "▾"]);
    await waitFor(() => expect(listedIds(group("books")!)).toEqual(["p2", "p1"]));
    expect(view.sentTo("GET /api/v1/desk/projects/5/")).toHaveLength(1);

    act(() => disclosure.click());
    expect(listedIds(group("books")!)).toEqual([]);
    expect(view.seen.expandedSets).toEqual([[5], []]);
  });

  it("fetches the order of a book expanded before, once the books are listed", async () => {
    const book = bookRecord(5, { title: "Tides" });
    const view = renderSidebar({ books: [book], expanded: [5, 77] });
    view.service.routes.set("GET /api/v1/desk/projects/5/", () => ({ body: { project: book, pieces: [] } }));
    await waitFor(() => expect(view.sentTo("GET /api/v1/desk/projects/5/")).toHaveLength(1));
    expect(view.sentTo("GET /api/v1/desk/projects/77/")).toHaveLength(0);
  });

  it("opens its page from its title, marked current there", async () => {
    const view = renderSidebar({ books: [bookRecord(5, { title: "Tides", kind: "story", pieceCount: 0 })] });
    const title = await screen.findByRole("button", { name: /^Tides.*Prose book · 0 pieces$/ });
    act(() => title.click());
    await waitFor(() => expect(view.location()?.pathname).toBe("/project/5"));
    expect(title.getAttribute("aria-current")).toBe("page");
    expect(view.seen.opened).toBe(1);
  });

  it("Rename… opens its page with the title to edit", async () => {
    const view = renderSidebar({ books: [bookRecord(5, { title: "Tides" })] });
    choose(await openMenuOf("Tides"), "Rename…");
    await waitFor(() => expect(view.location()?.pathname).toBe("/project/5"));
    expect(view.location()?.search).toBe("?rename=1");
  });

  it.each([
    ["accepted", { body: { project: bookRecord(5, { archivedAt: at }) } }, ""],
    [
      "refused at the plan's limit",
      refusal(403, "capped", { cap: "projects" }),
      "Your plan holds 3 books at a time. Set one aside to start another.",
    ],
    ["refused otherwise", refusal(500, "server_error"), "That book could not be changed."],
  ])("Set aside %s", async (_, answer, sentence) => {
    const view = renderSidebar({ books: [bookRecord(5, { title: "Tides" })] });
    view.service.caps = { ...view.service.caps, projects: 3 };
    view.service.routes.set("POST /api/v1/desk/projects/5/archive/", () => answer);
    choose(await openMenuOf("Tides"), "Set aside");
    await waitFor(() => expect(bodyOf(view.sentTo("POST /api/v1/desk/projects/5/archive/"))).toEqual([{ archived: true }]));
    await waitFor(() => expect(nav().querySelector("[role=alert]")?.textContent).toBe(sentence));
  });

  it("moves a set-aside book to Trash", async () => {
    const view = renderSidebar({ archivedBooks: [bookRecord(8, { title: "Old Songs" })] });
    view.service.routes.set("DELETE /api/v1/desk/projects/8/", () => ({
      body: { deleted: true, deletedAt: at, trashedDraftIds: [] },
    }));
    const toggle = await screen.findByRole("button", { name: "Set aside · 1" });
    act(() => toggle.click());
    choose(await openMenuOf("Old Songs"), "Move to Trash");
    await waitFor(() => expect(view.sentTo("DELETE /api/v1/desk/projects/8/")).toHaveLength(1));
  });
});

describe("the head", () => {
  it("Kovani goes to the desk; New hands the screen its place on screen", async () => {
    const view = renderSidebar({ path: "/trash" });
    await ready(view.seen);
    const wordmark = screen.getByRole("button", { name: "Kovani" });
    expect(wordmark.title).toBe("Your desk");
    act(() => wordmark.click());
    await waitFor(() => expect(view.location()?.pathname).toBe("/"));

    const newButton = screen.getByRole("button", { name: "New" });
    expect(newButton.title).toBe("New (Ctrl+N)");
    await waitFor(() => expect(newButton).toHaveProperty("disabled", false));
    const place = { left: 180, top: 12, right: 228, bottom: 40, width: 48, height: 28, x: 180, y: 12 } as DOMRect;
    newButton.getBoundingClientRect = () => place;
    act(() => newButton.click());
    expect(view.seen.newAnchors).toEqual([place]);
  });
});

describe("the foot", () => {
  it.each([
    [true, "Online"],
    [false, "Offline"],
  ])("online %s reads %s", async (online, want) => {
    const view = renderSidebar({ online });
    await ready(view.seen);
    expect(nav().querySelector("footer")?.textContent).toContain(want);
  });

  it("signs out at once when nothing waits and nothing is only here", async () => {
    const view = renderSidebar({ docs: [syncedPiece()], online: false });
    await ready(view.seen);
    act(() => screen.getByRole("button", { name: "Sign out" }).click());
    await waitFor(() => expect(mounted()).toBeNull());
    expect(screen.queryByRole("alertdialog")).toBeNull();
  });

  /** Three new pieces made on this desk, each waiting to be sent. */
  async function threeWaiting(seen: Seen) {
    await ready(seen);
    for (const kind of ["poem", "story", "poem"] as const) await act(async () => void (await seen.desk!.createDocument(kind)));
    await waitFor(() => expect(seen.desk?.waitingToSend).toBe(3));
  }

  it("asks first with three waiting edits; Sync first that cannot send says so, and Sign out anyway signs out", async () => {
    const view = renderSidebar({ online: false });
    await threeWaiting(view.seen);
    act(() => screen.getByRole("button", { name: "Sign out" }).click());
    const dialog = await screen.findByRole("alertdialog", { name: "Sign out?" });
    expect(dialog.textContent).toContain("3 edits haven't reached Kovani yet.");
    expect(
      within(dialog)
        .getAllByRole("button")
        .map((button) => button.textContent),
    ).toEqual(["Cancel", "Sign out anyway", "Sync first"]);

    act(() => within(dialog).getByRole("button", { name: "Sync first" }).click());
    await within(dialog).findByText(/^Kovani could not be reached just now\. You can sign out anyway/);
    expect(mounted()).not.toBeNull();

    act(() => within(dialog).getByRole("button", { name: "Sign out anyway" }).click());
    await waitFor(() => expect(mounted()).toBeNull());
  });

  it("Sync first sends what waits, holding every answer meanwhile, then signs out", async () => {
    const view = renderSidebar();
    const answers = [deferred<unknown>(), deferred<unknown>(), deferred<unknown>()];
    view.transport.script("create", ...answers.map((answer) => ({ hold: answer.promise })));
    await threeWaiting(view.seen);
    act(() => screen.getByRole("button", { name: "Sign out" }).click());
    const dialog = await screen.findByRole("alertdialog", { name: "Sign out?" });
    act(() => within(dialog).getByRole("button", { name: "Sync first" }).click());

    const sending = await within(dialog).findByRole("button", { name: "Sending…" });
    expect(
      within(dialog)
        .getAllByRole("button")
        .map((button) => (button as HTMLButtonElement).disabled),
    ).toEqual([true, true, true]);
    expect(sending.getAttribute("aria-busy")).toBe("true");

    answers.forEach((answer, index) =>
      answer.resolve({
        document: serverRecord({ id: 30 + index, rev: 1, title: "Untitled draft", text: "" }),
        created: true,
        createdRev: 1,
      }),
    );
    await waitFor(() => expect(mounted()).toBeNull());
  });

  it("asks first while a piece deleted forever is only on this desk, with no Sync first", async () => {
    const gone = storedDocument("g1", { title: "Lost", serverGoneAt: at });
    const view = renderSidebar({ docs: [gone], online: false });
    await ready(view.seen);
    act(() => screen.getByRole("button", { name: "Sign out" }).click());
    const dialog = await screen.findByRole("alertdialog", { name: "Sign out?" });
    expect([...dialog.querySelectorAll("p")].map((line) => line.textContent)).toEqual([
      "1 deleted-forever piece stays only on this desk.",
    ]);
    expect(within(dialog).queryByRole("button", { name: "Sync first" })).toBeNull();
    act(() => within(dialog).getByRole("button", { name: "Cancel" }).click());
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    expect(mounted()).not.toBeNull();
  });
});
