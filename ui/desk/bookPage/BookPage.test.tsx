import { act, cleanup, fireEvent, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setHostBridgeForTests } from "../../platform/host";
import type { BookAnswer, BookRecord } from "../../service";
import { fakeSessionHost, sessionRecord } from "../../service/session/fakeSessionHost";
import { documentOfText, type StoredDocument } from "../../sync";
import { syncedPiece } from "../../sync/deskStoreFixtures";
import { bookPieceOf, bookRecord, draftRecordOf, libraryTime } from "../library/libraryTesting";
import { refusal, renderLibraryView, type FakeLibraryService, type LibraryViewOptions } from "../library/libraryViewTesting";
import { formatDateTime } from "../library";
import { BookPage } from "./BookPage";

// The book page over the whole signed-in desk, with the service scripted behind the Desk API.

beforeEach(() => {
  setHostBridgeForTests(fakeSessionHost(sessionRecord("tok-1", "7")).bridge);
});

afterEach(() => {
  cleanup();
  setHostBridgeForTests(null);
});

const titles: Record<number, string> = { 31: "First Light", 32: "Tide Table", 33: "Last Ferry" };
const bookPath = "/api/v1/desk/projects/5/";

function harbour(changes: Partial<BookRecord> = {}): BookRecord {
  return bookRecord(5, { title: "Harbour Songs", kind: "poem_collection", pieceCount: 3, ...changes });
}

/** The book's answer with its pieces in this order. */
function answerOf(order: number[], changes: Partial<BookRecord> = {}): BookAnswer {
  return {
    project: harbour(changes),
    pieces: order.map((id, position) => ({
      ...bookPieceOf(id, 5, position, { title: titles[id] }),
      versionCount: id === 33 ? 2 : 0,
    })),
  };
}

/** The desk's copies of the book's pieces (the first with words of its own). */
function copies(): StoredDocument[] {
  return [31, 32, 33].map((id) =>
    syncedPiece({
      localId: `p${id}`,
      id,
      title: titles[id],
      projectId: 5,
      contentJson: documentOfText(id === 31 ? "\ngulls over the pier at dawn" : ""),
    }),
  );
}

interface BookOptions extends LibraryViewOptions {
  answer?: BookAnswer;
}

function renderBook(options: BookOptions = {}) {
  let current = options.answer ?? answerOf([31, 32, 33]);
  const view = renderLibraryView(
    [
      { path: "/project/:projectId", element: <BookPage /> },
      { path: "/desk/:localId", element: <section data-route="desk" /> },
      { path: "/", element: <section data-route="home" /> },
    ],
    {
      path: "/project/5",
      docs: copies(),
      ...options,
      arrange: (service) => {
        service.books = [current.project];
        service.routes.set(`GET ${bookPath}`, () => ({ body: current }));
        options.arrange?.(service);
      },
    },
  );
  const page = () => view.container.querySelector<HTMLElement>("[data-route=project]") as HTMLElement;
  return {
    ...view,
    page,
    /** Changes what the service answers for the book from now on. */
    answerWith: (answer: BookAnswer) => (current = answer),
    order: () => [...page().querySelectorAll<HTMLElement>("[data-book-piece]")].map((row) => Number(row.dataset.pieceId)),
    button: (name: string) => within(page()).getByRole("button", { name }),
    sentence: () => page().querySelector(".status-line__sentence")?.textContent ?? "",
    alert: () => page().querySelector(".status-line__sentence--alert")?.textContent ?? "",
  };
}

async function renderShownBook(options: BookOptions = {}) {
  const view = renderBook(options);
  await waitFor(() =>
    expect(view.page().querySelector("h1")?.textContent).toBe(options.answer?.project.title ?? "Harbour Songs"),
  );
  return view;
}

/** The row of a piece. */
function rowOf(page: HTMLElement, id: number): HTMLElement {
  return page.querySelector<HTMLElement>(`[data-book-piece][data-piece-id="${id}"]`) as HTMLElement;
}

const pressWithKeyboard = (element: HTMLElement) => {
  fireEvent.keyDown(element, { key: "Enter" });
  fireEvent.keyUp(element, { key: "Enter" });
};
const pressWithMouse = (element: HTMLElement) => {
  fireEvent.pointerDown(element, { pointerType: "mouse", pointerId: 1, button: 0 });
  fireEvent.pointerUp(element, { pointerType: "mouse", pointerId: 1, button: 0 });
  fireEvent.click(element, { detail: 1 });
};

describe("opening the book page", () => {
  it.each([
    ["an address that is no book id", "/project/harbour", undefined],
    ["a book the service does not have", "/project/5", refusal(404, "not_found")],
    ["a book that cannot be fetched", "/project/5", { reject: "network" }],
  ])("says the project is not on this desk for %s, and leads back to the desk", async (_case, path, answer) => {
    const view = renderBook({
      path,
      arrange: (service) => {
        if (answer !== undefined) service.routes.set(`GET ${bookPath}`, () => answer);
      },
    });
    await waitFor(() => expect(view.page().querySelector("h1")?.textContent).toBe("That project is not on this desk."));
    if (answer === undefined) expect(view.sent(`GET ${bookPath}`)).toHaveLength(0);

    act(() => view.button("Back to your desk").click());
    await waitFor(() => expect(view.location()?.pathname).toBe("/"));
  });

  it("shows nothing of the book until its first answer", async () => {
    const view = renderBook({ arrange: (service) => service.routes.set(`GET ${bookPath}`, () => ({ hang: true })) });
    await waitFor(() => expect(view.sent(`GET ${bookPath}`)).toHaveLength(1));
    expect(view.page().querySelector("h1")).toBeNull();
    expect(view.page().querySelector("[data-book-piece]")).toBeNull();
    expect(view.page().querySelector("form")).toBeNull();
  });

  it("shows the masthead, the details and the numbered pieces with their previews, dates and versions", async () => {
    const view = await renderShownBook();
    const page = view.page();
    expect(page.querySelector(".book-page__kind")?.textContent).toBe("Poetry collection");
    expect(within(page).getByLabelText<HTMLInputElement>("Book title").value).toBe("Harbour Songs");
    expect(within(page).getByLabelText<HTMLTextAreaElement>("Description (optional)").placeholder).toBe(
      "What holds this collection together?",
    );
    expect(within(page).getByRole("heading", { level: 2, name: "Poems in this collection" })).toBeTruthy();

    expect(view.order()).toEqual([31, 32, 33]);
    const first = rowOf(page, 31);
    expect(first.querySelector(".book-piece__number")?.textContent).toBe("01");
    expect(within(first).getByRole("button", { name: "1. First Light" }).textContent).toBe("First Light");
    expect(first.querySelector(".book-piece__preview")?.textContent).toBe("gulls over the pier at dawn");
    expect(first.querySelector(".book-piece__meta")?.textContent).toBe(formatDateTime(libraryTime, new Date()));
    expect(rowOf(page, 33).querySelector(".book-piece__meta")?.textContent).toContain(" · 2 versions");
    expect(rowOf(page, 33).querySelector(".book-piece__number")?.textContent).toBe("03");
    expect(within(rowOf(page, 32)).getByRole("button", { name: "Move up: 2. Tide Table" })).toBeTruthy();
    expect(within(rowOf(page, 32)).getByRole("button", { name: "Move down: 2. Tide Table" })).toBeTruthy();

    // The status line carries the book's figures.
    expect(page.querySelector(".status-line__pieces")?.textContent).toBe("3 pieces");
    expect(page.querySelector(".status-line__edited")?.textContent).toMatch(/^Edited /);
  });

  it.each([
    {
      kind: "story",
      label: "Prose book",
      heading: "Chapters",
      empty: "Nothing filed here yet. Add the first chapter below, or move a loose draft in from the desk.",
      add: ["Add a chapter", "e.g., Chapter Three", "Add chapter →"],
      description: "What is this story about?",
      prompt: "Done with this book for now? Setting it aside keeps every chapter and version — nothing is deleted.",
    },
    {
      kind: "poem_collection",
      label: "Poetry collection",
      heading: "Poems in this collection",
      empty: "Nothing filed here yet. Add the first poem below, or move a loose draft in from the desk.",
      add: ["Add a poem", "e.g., Nocturne II", "Add poem →"],
      description: "What holds this collection together?",
      prompt: "Done with this book for now? Setting it aside keeps every poem and version — nothing is deleted.",
    },
  ] as const)("names an empty $kind book's pieces in its own words, and offers no export", async (words) => {
    const view = await renderShownBook({
      answer: { project: harbour({ kind: words.kind, pieceCount: 0 }), pieces: [] },
      docs: [],
    });
    const page = view.page();
    const [addHeading, addPlaceholder, addButton] = words.add;
    expect(page.querySelector(".book-page__kind")?.textContent).toBe(words.label);
    expect(within(page).getByRole("heading", { level: 2, name: words.heading })).toBeTruthy();
    expect(page.querySelector(".book-page__empty")?.textContent).toBe(words.empty);
    expect(within(page).getByRole("heading", { level: 2, name: addHeading })).toBeTruthy();
    expect(within(page).getByLabelText<HTMLInputElement>("Working title (optional)").placeholder).toBe(addPlaceholder);
    expect(within(page).getByRole("button", { name: addButton })).toBeTruthy();
    expect(within(page).getByLabelText<HTMLTextAreaElement>("Description (optional)").placeholder).toBe(words.description);
    expect(page.querySelector(".book-page__set-aside p")?.textContent).toBe(words.prompt);
    expect(page.querySelector("[data-book-export]")).toBeNull();
    expect(page.querySelector(".status-line__pieces")?.textContent).toBe("0 pieces");
  });

  it("shows the export buttons, disabled as not offered yet, when the book has pieces", async () => {
    const view = await renderShownBook();
    const exportSection = view.page().querySelector<HTMLElement>("[data-book-export]") as HTMLElement;
    for (const name of ["DOCX", "PDF"]) {
      const button = within(exportSection).getByRole<HTMLButtonElement>("button", { name });
      expect(button.disabled).toBe(true);
      expect(button.title).toBe("Soon");
    }
    expect(exportSection.textContent).toContain("Soon");
  });

  it("focuses the title field when the address asks for a rename", async () => {
    const view = await renderShownBook({ path: "/project/5?rename=1" });
    await waitFor(() => expect(document.activeElement).toBe(within(view.page()).getByLabelText("Book title")));
  });
});

describe("a set-aside book", () => {
  it.each([
    ["Trash served", ["projects", "trash"], true],
    ["Trash not served", ["projects"], false],
  ])("reads as archived and offers Restore book (%s)", async (_case, capabilities, trashOffered) => {
    const view = await renderShownBook({ capabilities, answer: answerOf([31], { archivedAt: libraryTime }) });
    const page = view.page();
    expect(page.querySelector(".book-page__kind")?.textContent).toBe("Poetry collection · Archived");
    const notice = page.querySelector<HTMLElement>("[data-book-set-aside]") as HTMLElement;
    expect(notice.textContent).toContain(
      "This book is set aside — its pieces stay readable, and restoring it puts it back on the desk.",
    );
    expect(within(notice).getByRole("button", { name: "Restore book" })).toBeTruthy();
    expect(within(page).queryAllByRole("button", { name: "Move to Trash" })).toHaveLength(trashOffered ? 1 : 0);
    expect(within(page).queryByRole("button", { name: "Set book aside" })).toBeNull();
  });

  it("restores the book and shows it back on the desk", async () => {
    const view = await renderShownBook({
      answer: answerOf([31], { archivedAt: libraryTime }),
      arrange: (service) =>
        service.routes.set("POST /api/v1/desk/projects/5/archive/", () => {
          view.answerWith(answerOf([31], { updatedAt: "2025-03-02T10:00:00.000Z" }));
          return { body: { project: harbour({ updatedAt: "2025-03-02T10:00:00.000Z" }) } };
        }),
    });
    act(() => view.button("Restore book").click());
    await waitFor(() => expect(view.page().querySelector(".book-page__kind")?.textContent).toBe("Poetry collection"));
    expect(view.sent("POST /api/v1/desk/projects/5/archive/")[0]?.body).toEqual({ archived: false });
    expect(view.page().textContent).toContain(
      "Done with this book for now? Setting it aside keeps every poem and version — nothing is deleted.",
    );
  });
});

describe("what blocks the page", () => {
  it.each([
    ["offline", { online: false }, "Needs a connection"],
    ["without books on the plan", { capabilities: ["trash"] }, "Soon"],
  ])("%s, every control that changes the book is disabled with its reason", async (_case, options, reason) => {
    const view = await renderShownBook(options);
    const page = view.page();
    for (const name of ["Save details", "Add poem →", "Set book aside"]) {
      const button = within(page).getByRole<HTMLButtonElement>("button", { name });
      expect(button.disabled).toBe(true);
      expect(button.title).toBe(reason);
    }
    for (const row of page.querySelectorAll<HTMLElement>("[data-book-piece]")) {
      for (const arrow of within(row).getAllByRole("button", { name: /^Move (up|down):/ })) {
        expect(arrow.getAttribute("aria-disabled")).toBe("true");
      }
    }
    expect(page.textContent).toContain(reason);
  });

  it("says why, as an alert, when the writer moves a piece while offline", async () => {
    const view = await renderShownBook({ online: false });
    fireEvent.keyDown(within(rowOf(view.page(), 31)).getByRole("button", { name: "1. First Light" }), {
      key: "ArrowDown",
      altKey: true,
    });
    await waitFor(() => expect(view.alert()).toBe("Needs a connection"));
    expect(view.order()).toEqual([31, 32, 33]);
    expect(view.sent("PUT /api/v1/desk/projects/5/order/")).toHaveLength(0);
  });
});

describe("the details", () => {
  it("saves the title and description together", async () => {
    const view = await renderShownBook({
      arrange: (service) =>
        service.routes.set(`PATCH ${bookPath}`, (request) => {
          const saved = harbour({ ...(request.body as object), updatedAt: "2025-03-02T10:00:00.000Z" });
          view.answerWith({ ...answerOf([31, 32, 33]), project: saved });
          return { body: { project: saved } };
        }),
    });
    const page = view.page();
    fireEvent.change(within(page).getByLabelText("Book title"), { target: { value: "  Harbour Lights  " } });
    fireEvent.change(within(page).getByLabelText("Description (optional)"), { target: { value: "Night crossings." } });
    act(() => view.button("Save details").click());

    await waitFor(() => expect(page.querySelector("h1")?.textContent).toBe("Harbour Lights"));
    expect(view.sent(`PATCH ${bookPath}`)[0]?.body).toEqual({ title: "Harbour Lights", description: "Night crossings." });
    expect(within(page).getByLabelText<HTMLInputElement>("Book title").value).toBe("Harbour Lights");
  });

  it.each([
    ["an unreachable service", { reject: "network" }, {}, "Those details could not be saved."],
    [
      "a plan limit",
      refusal(409, "capped", { cap: "projects" }),
      { projects: 2 },
      "Your plan holds 2 books at a time. Set one aside to start another.",
    ],
  ])("puts the book's values back after %s, and says why", async (_case, answer, caps, sentence) => {
    const view = await renderShownBook({
      arrange: (service: FakeLibraryService) => {
        service.caps = { ...service.caps, ...caps };
        service.routes.set(`PATCH ${bookPath}`, () => answer);
      },
    });
    const page = view.page();
    const title = within(page).getByLabelText<HTMLInputElement>("Book title");
    await waitFor(() =>
      expect(within(page).getByRole<HTMLButtonElement>("button", { name: "Save details" }).disabled).toBe(false),
    );
    fireEvent.change(title, { target: { value: "Harbour Lights" } });
    fireEvent.submit(title.form as HTMLFormElement);

    await waitFor(() => expect(within(page).getByRole("alert").textContent).toBe(sentence));
    expect(title.value).toBe("Harbour Songs");
  });
});

describe("adding a piece", () => {
  it("adds one with the trimmed title on Enter, clears the field and shows it filed", async () => {
    const added = draftRecordOf(34, { projectId: 5, title: "Nocturne II" });
    const view = await renderShownBook({
      arrange: (service) =>
        service.routes.set("POST /api/v1/desk/projects/5/pieces/", () => {
          titles[34] = "Nocturne II";
          view.answerWith(answerOf([31, 32, 33, 34], { updatedAt: "2025-03-02T10:00:00.000Z" }));
          return { status: 201, body: { document: added } };
        }),
    });
    const field = within(view.page()).getByLabelText<HTMLInputElement>("Working title (optional)");
    expect(field.placeholder).toBe("e.g., Nocturne II");
    fireEvent.change(field, { target: { value: "  Nocturne II " } });
    fireEvent.submit(field.form as HTMLFormElement);

    await waitFor(() => expect(view.order()).toEqual([31, 32, 33, 34]));
    expect(view.sent("POST /api/v1/desk/projects/5/pieces/")[0]?.body).toEqual({ title: "Nocturne II" });
    // The field empties once the add has finished, which may be a turn after the order shows it.
    await waitFor(() => expect(field.value).toBe(""));
  });

  it("leaves an empty title out, and keeps the field when the piece could not be added", async () => {
    const view = await renderShownBook({
      arrange: (service) => service.routes.set("POST /api/v1/desk/projects/5/pieces/", () => refusal(500, "server_error")),
    });
    await waitFor(() => expect(view.button("Add poem →")).toHaveProperty("disabled", false));
    act(() => view.button("Add poem →").click());
    await waitFor(() => expect(within(view.page()).getByRole("alert").textContent).toBe("That piece could not be added."));
    expect(view.sent("POST /api/v1/desk/projects/5/pieces/")[0]?.body).toEqual({});
  });
});

describe("reordering", () => {
  const orderRoute = "PUT /api/v1/desk/projects/5/order/";

  /** The service takes any order and answers it with fresh positions. */
  function acceptingOrders(view: () => ReturnType<typeof renderBook>) {
    return (service: FakeLibraryService) =>
      service.routes.set(orderRoute, (request) => {
        const ids = (request.body as { orderedDraftIds: number[] }).orderedDraftIds;
        view().answerWith(answerOf(ids, { updatedAt: "2025-03-02T10:00:00.000Z" }));
        return { body: answerOf(ids) };
      });
  }

  it.each([
    [
      "the arrow, from the keyboard",
      (row: HTMLElement) => pressWithKeyboard(within(row).getByRole("button", { name: /^Move down/ })),
      true,
    ],
    [
      "the arrow, with the mouse",
      (row: HTMLElement) => pressWithMouse(within(row).getByRole("button", { name: /^Move down/ })),
      false,
    ],
    [
      "Alt+Down on the row",
      (row: HTMLElement) =>
        fireEvent.keyDown(within(row).getByRole("button", { name: "Open" }), { key: "ArrowDown", altKey: true }),
      true,
    ],
  ])("moves a piece down one place with %s, sending the whole order", async (_case, moveDown, announced) => {
    let view: ReturnType<typeof renderBook> | null = null;
    view = await renderShownBook({ arrange: (service) => acceptingOrders(() => view!)(service) });
    await waitFor(() =>
      expect(
        within(rowOf(view!.page(), 31))
          .getByRole("button", { name: /^Move down/ })
          .getAttribute("aria-disabled"),
      ).toBe("false"),
    );
    moveDown(rowOf(view.page(), 31));

    await waitFor(() => expect(view!.sent(orderRoute)).toHaveLength(1));
    expect(view.sent(orderRoute)[0]?.body).toEqual({ orderedDraftIds: [32, 31, 33] });
    await waitFor(() => expect(view!.order()).toEqual([32, 31, 33]));
    expect(rowOf(view.page(), 31).querySelector(".book-piece__number")?.textContent).toBe("02");
    expect(view.page().querySelector("[data-book-announcement]")?.textContent).toBe(
      announced ? "First Light moved to 2 of 3." : "",
    );
  });

  it("keeps the focus on the arrow of the moved piece", async () => {
    let view: ReturnType<typeof renderBook> | null = null;
    view = await renderShownBook({ arrange: (service) => acceptingOrders(() => view!)(service) });
    // As a browser does, and jsdom does not: a node moved in the document drops the focus inside it.
    const insertBefore = Node.prototype.insertBefore;
    vi.spyOn(Node.prototype, "insertBefore").mockImplementation(function <T extends Node>(
      this: Node,
      node: T,
      child: Node | null,
    ): T {
      if (node instanceof HTMLElement && node.contains(document.activeElement)) (document.activeElement as HTMLElement).blur();
      return insertBefore.call(this, node, child) as T;
    });
    const down = within(rowOf(view.page(), 31)).getByRole("button", { name: "Move down: 1. First Light" });
    await waitFor(() => expect(down.getAttribute("aria-disabled")).toBe("false"));
    down.focus();
    pressWithKeyboard(down);
    await waitFor(() => expect(view!.order()).toEqual([32, 31, 33]));
    await waitFor(() => expect(view!.sent(orderRoute)).toHaveLength(1));
    await waitFor(() => expect(document.activeElement?.getAttribute("aria-label")).toBe("Move down: 2. First Light"));
  });

  it.each([
    ["the first piece up", 31, "ArrowUp"],
    ["the last piece down", 33, "ArrowDown"],
  ])("does nothing when moving %s", async (_case, id, key) => {
    const view = await renderShownBook();
    const row = rowOf(view.page(), id);
    const arrow = within(row).getByRole("button", { name: key === "ArrowUp" ? /^Move up/ : /^Move down/ });
    expect(arrow.getAttribute("aria-disabled")).toBe("true");
    pressWithKeyboard(arrow);
    fireEvent.keyDown(arrow, { key, altKey: true });
    await act(async () => undefined);
    expect(view.order()).toEqual([31, 32, 33]);
    expect(view.sent(orderRoute)).toHaveLength(0);
  });

  it("shows the new order at once, and takes no other move while the service has not answered", async () => {
    const view = await renderShownBook({ arrange: (service) => service.routes.set(orderRoute, () => ({ hang: true })) });
    await waitFor(() => expect(view.button("Move up: 2. Tide Table").getAttribute("aria-disabled")).toBe("false"));
    fireEvent.keyDown(view.button("2. Tide Table"), { key: "ArrowUp", altKey: true });
    expect(view.order()).toEqual([32, 31, 33]);
    expect(view.page().querySelector("[data-book-announcement]")?.textContent).toBe("Tide Table moved to 1 of 3.");
    await waitFor(() => expect(view.sent(orderRoute)).toHaveLength(1));

    for (const arrow of within(view.page()).getAllByRole("button", { name: /^Move (up|down):/ })) {
      expect(arrow.getAttribute("aria-disabled")).toBe("true");
    }
    fireEvent.keyDown(view.button("3. Last Ferry"), { key: "ArrowUp", altKey: true });
    expect(view.order()).toEqual([32, 31, 33]);
    expect(rowOf(view.page(), 31).querySelector<HTMLElement>(".book-piece__number")?.dataset.draggable).toBe("false");
  });

  it.each([
    ["a stale order", refusal(409, "order_stale"), "The order is out of date — reload and try again."],
    ["an unreachable service", { reject: "network" }, "That order could not be saved."],
  ])("puts the old order back after %s, says why and fetches the book again", async (_case, answer, sentence) => {
    const view = await renderShownBook({ arrange: (service) => service.routes.set(orderRoute, () => answer) });
    await waitFor(() => expect(view.button("Move up: 2. Tide Table").getAttribute("aria-disabled")).toBe("false"));
    const fetchesBefore = view.sent(`GET ${bookPath}`).length;
    // The book fetched again does not answer: the old order comes back from the page itself.
    view.service.routes.set(`GET ${bookPath}`, () => ({ hang: true }));
    fireEvent.keyDown(view.button("2. Tide Table"), { key: "ArrowUp", altKey: true });

    await waitFor(() => expect(view.alert()).toBe(sentence));
    expect(view.order()).toEqual([31, 32, 33]);
    await waitFor(() => expect(view.sent(`GET ${bookPath}`)).toHaveLength(fetchesBefore + 1));
  });

  it("moves a dragged piece to the place of the row it is dropped on", async () => {
    let view: ReturnType<typeof renderBook> | null = null;
    view = await renderShownBook({ arrange: (service) => acceptingOrders(() => view!)(service) });
    // Rows 40px high, one under the other, as the browser would lay them out.
    vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
      const row = this.closest<HTMLElement>("[data-book-piece]");
      if (row === null) return new DOMRect(0, 0, 0, 0);
      const index = [...(row.parentElement?.children ?? [])].indexOf(row);
      return new DOMRect(0, index * 40, 600, 40);
    });
    const handle = rowOf(view.page(), 31).querySelector<HTMLElement>(".book-piece__number") as HTMLElement;
    await waitFor(() => expect(handle.dataset.draggable).toBe("true"));
    fireEvent.pointerDown(handle, { isPrimary: true, button: 0, clientX: 10, clientY: 20 });
    fireEvent.pointerMove(document, { isPrimary: true, clientX: 10, clientY: 60 });
    fireEvent.pointerMove(document, { isPrimary: true, clientX: 10, clientY: 100 });
    fireEvent.pointerUp(document, { isPrimary: true, clientX: 10, clientY: 100 });

    await waitFor(() => expect(view!.sent(orderRoute)).toHaveLength(1));
    expect(view.sent(orderRoute)[0]?.body).toEqual({ orderedDraftIds: [32, 33, 31] });
    await waitFor(() => expect(view!.order()).toEqual([32, 33, 31]));
    // A drag says nothing in the live region.
    expect(view.page().querySelector("[data-book-announcement]")?.textContent).toBe("");
  });
});

describe("leaving the page for a piece", () => {
  it("opens the desk's own copy of a piece, and does nothing for a piece the desk does not hold", async () => {
    const view = await renderShownBook({ docs: copies().filter((doc) => doc.id !== 32) });
    act(() => within(rowOf(view.page(), 32)).getByRole("button", { name: "Open" }).click());
    await act(async () => undefined);
    expect(view.location()?.pathname).toBe("/project/5");

    act(() => within(rowOf(view.page(), 31)).getByRole("button", { name: "1. First Light" }).click());
    await waitFor(() => expect(view.location()?.pathname).toBe("/desk/p31"));
  });
});

describe("setting the book aside and moving it to Trash", () => {
  it.each([
    ["an unreachable service", { reject: "network" }, {}, "That project could not be changed."],
    [
      "a plan limit",
      refusal(409, "capped", { cap: "looseDrafts" }),
      { looseDrafts: 1 },
      "This desk keeps 1 loose draft at a time. File one in a book or set one aside.",
    ],
  ])("says, as an alert on the status line, that setting aside failed after %s", async (_case, answer, caps, sentence) => {
    const view = await renderShownBook({
      arrange: (service) => {
        service.caps = { ...service.caps, ...caps };
        service.routes.set("POST /api/v1/desk/projects/5/archive/", () => answer);
      },
    });
    await waitFor(() => expect(view.button("Set book aside")).toHaveProperty("disabled", false));
    act(() => view.button("Set book aside").click());
    await waitFor(() => expect(view.alert()).toBe(sentence));
    expect(view.sent("POST /api/v1/desk/projects/5/archive/")[0]?.body).toEqual({ archived: true });
  });

  it("moves the book to Trash and leaves its page for the desk", async () => {
    const view = await renderShownBook({
      arrange: (service) =>
        service.routes.set(`DELETE ${bookPath}`, () => ({
          body: { deleted: true, detachedPieces: 0, deletedAt: libraryTime, trashedDraftIds: [31, 32, 33] },
        })),
    });
    await waitFor(() => expect(view.button("Move to Trash")).toHaveProperty("disabled", false));
    act(() => view.button("Move to Trash").click());
    await waitFor(() => expect(view.location()?.pathname).toBe("/"));
    expect(view.sent(`DELETE ${bookPath}`)).toHaveLength(1);
  });
});
