import { act, cleanup, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { setHostBridgeForTests } from "../../platform/host";
import type { TrashAnswer } from "../../service";
import type { ScriptedAnswer } from "../../service/fakeRequestFunction";
import { fakeSessionHost, sessionRecord } from "../../service/session/fakeSessionHost";
import { syncedPiece } from "../../sync/deskStoreFixtures";
import { formatTrashDate } from "../library";
import { bookRecord, draftRecordOf, trashedBookOf, trashedDraftOf } from "../library/libraryTesting";
import { refusal, renderLibraryView, type LibraryViewOptions } from "../library/libraryViewTesting";
import { TrashNoticeView } from "../libraryDialogs";
import { TrashPage } from "./TrashPage";

// The Trash page over the whole signed-in desk, with the desk's trash notice beside it, and
// the service scripted behind the Desk API.

beforeEach(() => {
  setHostBridgeForTests(fakeSessionHost(sessionRecord("tok-1", "7")).bridge);
});

afterEach(() => {
  cleanup();
  setHostBridgeForTests(null);
});

const older = "2025-02-01T09:00:00.000Z";
const newer = "2025-03-01T10:00:00.000Z";

/** A loose poem, a chapter whose book is in Trash too, and that book. */
const mixedTrash: TrashAnswer = {
  drafts: [
    trashedDraftOf(40, { title: "Night Ferry", deletedAt: older, rev: 6 }),
    trashedDraftOf(41, { title: "Landfall", kind: "story", projectId: 7, deletedAt: newer }),
  ],
  projects: [trashedBookOf(7, { title: "Crossings", kind: "story", pieceCount: 3, deletedAt: older })],
};

interface TrashOptions extends LibraryViewOptions {
  trash?: TrashAnswer;
  /** Answers for the trash list, in turn, before it settles on `trash`. */
  listAnswers?: ScriptedAnswer[];
  routes?: Record<string, () => ScriptedAnswer>;
}

function renderTrash(options: TrashOptions = {}) {
  const view = renderLibraryView(
    [
      {
        path: "/trash",
        element: (
          <>
            <TrashPage />
            <TrashNoticeView />
          </>
        ),
      },
    ],
    {
      path: "/trash",
      ...options,
      arrange: (service) => {
        service.trash = options.trash ?? mixedTrash;
        const firstAnswers = [...(options.listAnswers ?? [])];
        service.routes.set("GET /api/v1/desk/trash/", () => firstAnswers.shift() ?? { body: service.trash });
        for (const [key, answer] of Object.entries(options.routes ?? {})) service.routes.set(key, answer);
      },
    },
  );
  const page = () => view.container.querySelector<HTMLElement>("[data-route=trash]") as HTMLElement;
  return {
    ...view,
    page,
    rows: () => [...page().querySelectorAll<HTMLElement>("[data-trash-row]")],
    button: (name: string) => within(page()).getByRole<HTMLButtonElement>("button", { name }),
    notice: () => view.container.querySelector<HTMLElement>("[data-notice=trash]"),
  };
}

async function renderListedTrash(options: TrashOptions = {}) {
  const view = renderTrash(options);
  await waitFor(() => expect(view.rows().length).toBeGreaterThan(0));
  await waitFor(() => expect(view.rows()[0]?.querySelector("button")?.disabled).toBe(false));
  return view;
}

/** The open confirmation dialog. */
const dialog = () => document.querySelector<HTMLElement>("[role=alertdialog]");

describe("what Trash holds", () => {
  it("lists pieces and books newest first, with their meta and the note of a piece whose book is in Trash", async () => {
    const view = await renderListedTrash();
    expect(view.page().querySelector("h1")?.textContent).toBe("Trash");
    expect(view.page().textContent).toContain("Delete moves a piece to Trash. Restore it there, or delete it forever.");

    const shown = view
      .rows()
      .map((row) => [
        row.querySelector(".trash-row__title")?.textContent,
        row.querySelector(".trash-row__meta")?.textContent,
        row.querySelector(".trash-row__note")?.textContent ?? null,
      ]);
    expect(shown).toEqual([
      [
        "Landfall",
        `Chapter · ${formatTrashDate(newer)}`,
        "Its book is in Trash. Restore the book first to put this chapter back in it.",
      ],
      ["Night Ferry", `Poem · ${formatTrashDate(older)}`, null],
      ["Crossings", `Prose book · 3 chapters · ${formatTrashDate(older)}`, null],
    ]);
    for (const title of ["Landfall", "Night Ferry", "Crossings"]) {
      expect(view.button(`Restore: ${title}`).textContent).toBe("Restore");
      expect(view.button(`Delete forever: ${title}`).textContent).toBe("Delete forever");
    }
  });

  it.each([
    ["while Trash is being read", [{ hang: true }], "[data-trash-loading]"],
    ["when Trash is empty", [], "Nothing in Trash."],
  ] as const)("shows %s", async (_case, listAnswers, shown) => {
    const view = renderTrash({ trash: { drafts: [], projects: [] }, listAnswers: [...listAnswers] });
    await waitFor(() => expect(view.sent("GET /api/v1/desk/trash/").length).toBeGreaterThan(0));
    if (shown.startsWith("[")) expect(view.page().querySelector(shown)).not.toBeNull();
    else await waitFor(() => expect(view.page().textContent).toContain(shown));
  });

  it("says the service could not be reached, and tries again", async () => {
    let reachable = false;
    const view = renderTrash({
      routes: { "GET /api/v1/desk/trash/": () => (reachable ? { body: mixedTrash } : refusal(500, "server_error")) },
    });
    await waitFor(() => expect(view.page().textContent).toContain("Couldn't reach localhost."));
    expect(view.rows()).toHaveLength(0);

    reachable = true;
    const listsBefore = view.sent("GET /api/v1/desk/trash/").length;
    act(() => view.button("Try again").click());
    await waitFor(() => expect(view.sent("GET /api/v1/desk/trash/")).toHaveLength(listsBefore + 1));
    await waitFor(() => expect(view.rows()).toHaveLength(3));
  });

  it("offline, says it needs a connection, lists nothing new and disables every button", async () => {
    const view = renderTrash({ online: false });
    await waitFor(() => expect(view.page().querySelector("[data-trash-blocked]")?.textContent).toBe("Needs a connection"));
    expect(view.sent("GET /api/v1/desk/trash/")).toHaveLength(0);
    expect(view.page().querySelector("[data-trash-loading]")).toBeNull();
    expect(within(view.page()).queryAllByRole("button")).toHaveLength(0);
  });
});

describe("restoring", () => {
  const restored = draftRecordOf(40, { title: "Night Ferry" });

  it("restores a piece, says so, and lists Trash again", async () => {
    const view = await renderListedTrash({
      routes: { "POST /api/v1/desk/drafts/40/restore/": () => ({ body: { document: restored } }) },
    });
    const listsBefore = view.sent("GET /api/v1/desk/trash/").length;
    act(() => view.button("Restore: Night Ferry").click());

    await waitFor(() => expect(view.notice()?.textContent).toContain("Restored."));
    expect(view.sent("POST /api/v1/desk/drafts/40/restore/")).toHaveLength(1);
    await waitFor(() => expect(view.sent("GET /api/v1/desk/trash/").length).toBeGreaterThan(listsBefore));
  });

  it("runs one operation at a time", async () => {
    const view = await renderListedTrash({ routes: { "POST /api/v1/desk/drafts/40/restore/": () => ({ hang: true }) } });
    act(() => view.button("Restore: Night Ferry").click());
    await waitFor(() => expect(view.button("Restore: Landfall").disabled).toBe(true));
    for (const button of within(view.page()).getAllByRole<HTMLButtonElement>("button")) expect(button.disabled).toBe(true);
  });

  it("says, as an alert, that a chapter belongs to a book in Trash, and restores the book from the notice", async () => {
    const view = await renderListedTrash({
      routes: {
        "POST /api/v1/desk/drafts/41/restore/": () => refusal(409, "in_trashed_book", { projectId: 7 }),
        "POST /api/v1/desk/projects/7/restore/": () => ({
          body: { project: bookRecord(7, { kind: "story" }), restoredDraftIds: [41] },
        }),
      },
      pulled: [draftRecordOf(41, { kind: "story", projectId: 7 })],
    });
    act(() => view.button("Restore: Landfall").click());

    await waitFor(() =>
      expect(within(view.notice()!).getByRole("alert").textContent).toBe(
        "This chapter belongs to a book in Trash. Restore the book to bring it back.",
      ),
    );
    act(() => within(view.notice()!).getByRole("button", { name: "Restore the book" }).click());
    await waitFor(() => expect(view.sent("POST /api/v1/desk/projects/7/restore/")).toHaveLength(1));
    await waitFor(() => expect(view.notice()).toBeNull());
  });
});

describe("deleting forever", () => {
  it.each([
    ["a poem", "Night Ferry", "Delete this poem forever?", "Its versions and share links go with it."],
    ["a book", "Crossings", "Delete this book and its 3 chapters forever?", "Their versions and share links go with them."],
  ])("asks first for %s, and Cancel deletes nothing", async (_case, title, question, rest) => {
    const view = await renderListedTrash();
    act(() => view.button(`Delete forever: ${title}`).click());
    const asked = await waitFor(() => dialog() as HTMLElement);
    expect(asked.querySelector("h2, [slot=title], .dialog__title")?.textContent).toBe(question);
    expect(asked.textContent).toContain(rest);

    act(() => within(asked).getByRole("button", { name: "Cancel" }).click());
    await waitFor(() => expect(dialog()).toBeNull());
    expect(view.sent("DELETE /api/v1/desk/drafts/40/purge/")).toHaveLength(0);
    expect(view.sent("DELETE /api/v1/desk/projects/7/purge/")).toHaveLength(0);
  });

  it("deletes a poem forever with the revision Trash showed, closes, and says so", async () => {
    const view = await renderListedTrash({
      routes: { "DELETE /api/v1/desk/drafts/40/purge/": () => ({ body: { purged: true } }) },
    });
    act(() => view.button("Delete forever: Night Ferry").click());
    const asked = await waitFor(() => dialog() as HTMLElement);
    act(() => within(asked).getByRole("button", { name: "Delete forever" }).click());

    await waitFor(() => expect(dialog()).toBeNull());
    const purge = view.sent("DELETE /api/v1/desk/drafts/40/purge/")[0];
    expect(new URL(purge?.url ?? "http://x/").searchParams.get("expectedRev")).toBe("6");
    await waitFor(() => expect(view.notice()?.textContent).toContain("Deleted forever."));
  });

  it("closes and says, as an alert, why the service refused a purge", async () => {
    const view = await renderListedTrash({
      routes: { "DELETE /api/v1/desk/drafts/40/purge/": () => refusal(409, "rev_stale") },
    });
    act(() => view.button("Delete forever: Night Ferry").click());
    act(() =>
      within(dialog() as HTMLElement)
        .getByRole("button", { name: "Delete forever" })
        .click(),
    );
    await waitFor(() => expect(dialog()).toBeNull());
    await waitFor(() =>
      expect(within(view.notice()!).getByRole("alert").textContent).toBe(
        "It changed after it went to Trash. Restore it to look, then trash it again to delete it forever.",
      ),
    );
  });

  it("keeps the dialog open with the connection sentence when the service cannot be reached", async () => {
    const view = await renderListedTrash({ routes: { "DELETE /api/v1/desk/projects/7/purge/": () => ({ reject: "network" }) } });
    act(() => view.button("Delete forever: Crossings").click());
    act(() =>
      within(dialog() as HTMLElement)
        .getByRole("button", { name: "Delete forever" })
        .click(),
    );
    await waitFor(() => expect(within(dialog() as HTMLElement).getByRole("alert").textContent).toBe("Couldn't reach localhost."));
  });

  it("refuses, before asking the service, a book one of whose pieces holds unsent words here", async () => {
    const unsent = syncedPiece({ localId: "p42", id: 42, projectId: 7, dirty: true, syncState: "pending" });
    const view = await renderListedTrash({ docs: [unsent] });
    act(() => view.button("Delete forever: Crossings").click());
    act(() =>
      within(dialog() as HTMLElement)
        .getByRole("button", { name: "Delete forever" })
        .click(),
    );
    await waitFor(() =>
      expect(within(view.notice()!).getByRole("alert").textContent).toBe(
        "This book has changes on this desk that Kovani does not have yet. Restore it and look before deleting it forever.",
      ),
    );
    expect(dialog()).toBeNull();
    expect(view.sent("DELETE /api/v1/desk/projects/7/purge/")).toHaveLength(0);
  });
});
