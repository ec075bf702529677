import { act, cleanup, waitFor, within } from "@testing-library/react";
import { useEffect, useState } from "react";
import { useParams } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setHostBridgeForTests } from "../../platform/host";
import type { ScriptedAnswer } from "../../service/fakeRequestFunction";
import { fakeSessionHost, sessionRecord } from "../../service/session/fakeSessionHost";
import type { StoredDocument } from "../../sync";
import { syncedPiece } from "../../sync/deskStoreFixtures";
import type { CommandBus } from "../commands";
import { useDeskPage } from "../deskPage/DeskPageProvider";
import { bookRecord } from "../library/libraryTesting";
import { refusal, renderLibraryView } from "../library/libraryViewTesting";
import { useEngine, type EngineContextValue } from "../session";
import { DeleteDialog, type DeleteTarget } from "./DeleteDialog";

// The delete dialog over the whole signed-in desk, for a service that keeps no Trash.

beforeEach(() => {
  setHostBridgeForTests(fakeSessionHost(sessionRecord("tok-1", "7")).bridge);
});

afterEach(() => {
  cleanup();
  setHostBridgeForTests(null);
});

interface Seen {
  desk?: EngineContextValue;
  sentence?: string | null;
  closed: number;
}

interface DeleteOptions {
  target: DeleteTarget;
  path: string;
  docs?: StoredDocument[];
  routes?: Record<string, () => ScriptedAnswer>;
  books?: ReturnType<typeof bookRecord>[];
  /** The desk's save-now; none registered when absent. */
  saveNow?: () => Promise<void>;
}

function renderDelete(options: DeleteOptions) {
  const seen: Seen = { closed: 0 };

  function Screen({ editing }: { editing: boolean }) {
    const desk = useEngine();
    const page = useDeskPage();
    const { localId } = useParams();
    const [target, setTarget] = useState<DeleteTarget | null>(options.target);
    seen.desk = desk;
    seen.sentence = page.sentence?.text ?? null;
    // Stands in for the editor: the piece of the route is open while this screen shows it.
    const { registerOpenPiece } = page;
    useEffect(() => {
      if (!editing || localId === undefined) return;
      return registerOpenPiece(localId, async () => undefined);
    }, [editing, localId, registerOpenPiece]);
    return (
      <DeleteDialog
        target={target}
        onClose={() => {
          seen.closed++;
          setTarget(null);
        }}
      />
    );
  }

  const view = renderLibraryView(
    [
      { path: "/desk/:localId", element: <Screen editing /> },
      { path: "/project/:projectId", element: <Screen editing={false} /> },
      { path: "/", element: <Screen editing={false} /> },
    ],
    {
      capabilities: ["projects", "delete"],
      path: options.path,
      docs: options.docs ?? [syncedPiece()],
      onBus: (bus: CommandBus) => {
        if (options.saveNow !== undefined && !bus.has("save-now")) bus.register({ "save-now": options.saveNow });
      },
      arrange: (service) => {
        service.books = options.books ?? [];
        for (const [key, answer] of Object.entries(options.routes ?? {})) service.routes.set(key, answer);
      },
    },
  );
  const dialog = () => document.querySelector<HTMLElement>("[role=alertdialog]");
  return { ...view, seen, dialog, button: (name: string) => within(dialog()!).getByRole<HTMLButtonElement>("button", { name }) };
}

async function renderOpenDialog(options: DeleteOptions) {
  const view = renderDelete(options);
  await waitFor(() => expect(view.dialog()).not.toBeNull());
  await waitFor(() => expect(view.seen.desk?.status).toBe("ready"));
  return view;
}

const deleteRoute = "DELETE /api/v1/desk/drafts/12/";
const deleted = { body: { deleted: true } };

describe("deleting a piece", () => {
  it("asks about the piece by its shown title, and Cancel deletes nothing", async () => {
    const view = await renderOpenDialog({
      target: { type: "piece", localId: "p1" },
      path: "/",
      docs: [syncedPiece({ title: "   " })],
    });
    await waitFor(() => expect(view.dialog()?.querySelector(".dialog__title")?.textContent).toBe("Delete “Untitled”?"));
    expect(view.dialog()?.textContent).toContain(
      "Its versions, share links and Workshop notes go with it. This cannot be undone.",
    );
    act(() => view.button("Cancel").click());
    await waitFor(() => expect(view.dialog()).toBeNull());
    expect(view.sent(deleteRoute)).toHaveLength(0);
  });

  it.each([
    ["answered deleted", deleted],
    ["already gone from the service", refusal(404, "not_found")],
  ])("saves first, deletes the open piece %s, forgets its sent copy and leaves it", async (_case, answer) => {
    const saveNow = vi.fn(async () => undefined);
    const view = await renderOpenDialog({
      target: { type: "piece", localId: "p1" },
      path: "/desk/p1",
      saveNow,
      routes: { [deleteRoute]: () => answer },
    });
    await waitFor(() => expect(view.dialog()?.querySelector(".dialog__title")?.textContent).toBe("Delete “Night Ferry”?"));
    act(() => view.button("Delete").click());

    await waitFor(() => expect(view.location()?.pathname).toBe("/"));
    expect(saveNow).toHaveBeenCalledTimes(1);
    expect(view.sent(deleteRoute)).toHaveLength(1);
    await waitFor(() => expect(view.seen.desk?.storedDocument("p1")).toBeNull());
    expect(view.dialog()).toBeNull();
    expect(view.seen.sentence).toBeNull();
  });

  it("keeps a copy that holds unsent words, stays on it and says where its words are", async () => {
    const view = await renderOpenDialog({
      target: { type: "piece", localId: "p1" },
      path: "/desk/p1",
      docs: [syncedPiece({ dirty: true, syncState: "pending" })],
      routes: { [deleteRoute]: () => deleted },
    });
    act(() => view.button("Delete").click());
    await waitFor(() => expect(view.seen.sentence).toBe("Deleted forever. Its words are still on this desk."));
    expect(view.location()?.pathname).toBe("/desk/p1");
    expect(view.seen.desk?.storedDocument("p1")).not.toBeNull();
  });

  it("reads the book list again when the piece was filed in a book", async () => {
    const view = await renderOpenDialog({
      target: { type: "piece", localId: "p1" },
      path: "/",
      docs: [syncedPiece({ projectId: 5 })],
      routes: { [deleteRoute]: () => deleted },
    });
    await waitFor(() => expect(view.sent("GET /api/v1/desk/projects/").length).toBeGreaterThan(0));
    const listsBefore = view.sent("GET /api/v1/desk/projects/").length;
    act(() => view.button("Delete").click());
    await waitFor(() => expect(view.dialog()).toBeNull());
    await waitFor(() => expect(view.sent("GET /api/v1/desk/projects/")).toHaveLength(listsBefore + 1));
    expect(view.location()?.pathname).toBe("/");
  });

  it.each([
    ["the service refuses", async () => undefined, refusal(500, "server_error"), 1],
    ["the open piece cannot be saved first", () => Promise.reject(new Error("store_io")), deleted, 0],
  ])("stays open and says nothing was removed when %s", async (_case, saveNow, answer, requests) => {
    const view = await renderOpenDialog({
      target: { type: "piece", localId: "p1" },
      path: "/desk/p1",
      saveNow,
      routes: { [deleteRoute]: () => answer },
    });
    act(() => view.button("Delete").click());
    await waitFor(() =>
      expect(within(view.dialog()!).getByRole("alert").textContent).toBe(
        "That could not be deleted. Nothing was removed; try again.",
      ),
    );
    expect(view.sent(deleteRoute)).toHaveLength(requests);
    expect(view.seen.desk?.storedDocument("p1")).not.toBeNull();
    expect(view.seen.closed).toBe(0);
  });
});

describe("deleting a book", () => {
  const bookRoute = "DELETE /api/v1/desk/projects/5/";

  it.each([
    [0, "The book itself is gone for good."],
    [1, "Its 1 piece stays on your desk as loose drafts. The book itself is gone for good."],
    [3, "Its 3 pieces stay on your desk as loose drafts. The book itself is gone for good."],
  ])("with %i pieces, says what stays", async (pieceCount, body) => {
    const view = await renderOpenDialog({
      target: { type: "book", projectId: 5 },
      path: "/",
      books: [bookRecord(5, { title: "Tides", pieceCount })],
    });
    await waitFor(() => expect(view.dialog()?.querySelector(".dialog__title")?.textContent).toBe("Delete the book “Tides”?"));
    expect(view.dialog()?.querySelector(".delete-dialog__body")?.textContent).toBe(body);
    expect(view.button("Delete book")).toBeTruthy();
  });

  it.each([
    ["its own page", "/project/5", "/"],
    ["another page", "/project/6", "/project/6"],
  ])("deletes the book and closes, leaving %s", async (_case, path, after) => {
    const view = await renderOpenDialog({
      target: { type: "book", projectId: 5 },
      path,
      books: [bookRecord(5, { title: "Tides" })],
      routes: { [bookRoute]: () => ({ body: { deleted: true, detachedPieces: 0 } }) },
    });
    act(() => view.button("Delete book").click());
    await waitFor(() => expect(view.dialog()).toBeNull());
    expect(view.sent(bookRoute)).toHaveLength(1);
    await waitFor(() => expect(view.location()?.pathname).toBe(after));
  });

  it("stays open and says nothing was removed when the service refuses", async () => {
    const view = await renderOpenDialog({
      target: { type: "book", projectId: 5 },
      path: "/project/5",
      books: [bookRecord(5)],
      routes: { [bookRoute]: () => ({ reject: "network" }) },
    });
    act(() => view.button("Delete book").click());
    await waitFor(() =>
      expect(within(view.dialog()!).getByRole("alert").textContent).toBe(
        "That could not be deleted. Nothing was removed; try again.",
      ),
    );
    expect(view.location()?.pathname).toBe("/project/5");
  });
});
