import { act, cleanup, fireEvent, waitFor, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { setHostBridgeForTests } from "../../platform/host";
import type { ScriptedAnswer } from "../../service/fakeRequestFunction";
import { fakeSessionHost, sessionRecord } from "../../service/session/fakeSessionHost";
import { bookPieceOf, bookRecord, draftRecordOf } from "../library/libraryTesting";
import { refusal, renderLibraryView, type LibraryViewOptions } from "../library/libraryViewTesting";
import { NewBookDialog } from "./NewBookDialog";

// The new-book dialog over the whole signed-in desk, with the service scripted behind the Desk API.

beforeEach(() => {
  setHostBridgeForTests(fakeSessionHost(sessionRecord("tok-1", "7")).bridge);
});

afterEach(() => {
  cleanup();
  setHostBridgeForTests(null);
});

const createRoute = "POST /api/v1/desk/projects/";

function renderNewBook(options: LibraryViewOptions & { create?: () => ScriptedAnswer } = {}) {
  const seen = { closed: 0 };
  function Desk() {
    const [open, setOpen] = useState(true);
    return (
      <NewBookDialog
        open={open}
        onClose={() => {
          seen.closed++;
          setOpen(false);
        }}
      />
    );
  }
  const view = renderLibraryView(
    [
      { path: "/", element: <Desk /> },
      { path: "/desk/:localId", element: <section data-route="desk" /> },
      { path: "/project/:projectId", element: <section data-route="project" /> },
    ],
    {
      capabilities: ["projects", "books"],
      ...options,
      arrange: (service) => {
        if (options.create !== undefined) service.routes.set(createRoute, options.create);
      },
    },
  );
  const dialog = () => document.querySelector<HTMLElement>("[role=dialog]");
  return {
    ...view,
    seen,
    dialog,
    titleField: () => within(dialog()!).getByLabelText<HTMLInputElement>("Book title"),
    start: () => within(dialog()!).getByRole<HTMLButtonElement>("button", { name: /Start the book|Creating…/ }),
    kind: (name: string) => within(dialog()!).getByRole<HTMLInputElement>("radio", { name }),
  };
}

async function renderReadyDialog(options: Parameters<typeof renderNewBook>[0] = {}) {
  const view = renderNewBook(options);
  await waitFor(() => expect(view.dialog()).not.toBeNull());
  return view;
}

/** Waits until the account lets the writer start a book. */
async function whenStartable(view: ReturnType<typeof renderNewBook>) {
  await waitFor(() => expect(view.start().disabled).toBe(false));
}

const created = (withFirst: boolean): ScriptedAnswer => ({
  status: 201,
  body: {
    project: bookRecord(9, { kind: "story", title: "Untitled book" }),
    ...(withFirst
      ? {
          firstPiece: {
            piece: bookPieceOf(50, 9, 0, { kind: "story" }),
            document: draftRecordOf(50, { kind: "story", projectId: 9 }),
          },
        }
      : {}),
  },
});

describe("the new-book dialog", () => {
  it("is labelled New book, offers prose first, and puts the focus in the title field", async () => {
    const view = await renderReadyDialog();
    const dialog = view.dialog()!;
    expect(dialog.getAttribute("aria-labelledby")).not.toBeNull();
    expect(document.getElementById(dialog.getAttribute("aria-labelledby")!)?.textContent).toBe("New book");
    expect(view.kind("Prose, with chapters").checked).toBe(true);
    expect(view.kind("Poetry collection").checked).toBe(false);
    expect(view.titleField().placeholder).toBe("Untitled book");
    expect(view.titleField().maxLength).toBe(200);
    await waitFor(() => expect(document.activeElement).toBe(view.titleField()));
    expect(document.querySelector(".dialog-modal")?.classList.contains("new-book-dialog")).toBe(true);
  });

  it.each([
    ["prose, with books offered", "Prose, with chapters", ["projects", "books"], { kind: "story", withFirstChapter: true }],
    ["prose, without books", "Prose, with chapters", ["projects"], { kind: "story", withFirstChapter: false }],
    ["poetry", "Poetry collection", ["projects", "books"], { kind: "poem_collection", withFirstChapter: false }],
  ])("starts %s on Enter, named Untitled book when the title is blank", async (_case, kind, capabilities, request) => {
    const view = await renderReadyDialog({ capabilities, create: () => created(false) });
    await whenStartable(view);
    act(() => view.kind(kind).click());
    fireEvent.change(view.titleField(), { target: { value: "   " } });
    fireEvent.submit(view.titleField().form as HTMLFormElement);

    await waitFor(() => expect(view.sent(createRoute)).toHaveLength(1));
    expect(view.sent(createRoute)[0]?.body).toEqual({ ...request, title: "Untitled book" });
  });

  it("opens the book's first chapter, taken from the service, with its title focused", async () => {
    const view = await renderReadyDialog({
      create: () => created(true),
      pulled: [draftRecordOf(50, { kind: "story", projectId: 9 })],
    });
    await whenStartable(view);
    fireEvent.change(view.titleField(), { target: { value: "  The Crossing " } });
    act(() => view.start().click());

    await waitFor(() => expect(view.location()?.pathname).toMatch(/^\/desk\//));
    expect(view.location()?.state).toEqual({ caret: "title" });
    expect(view.sent(createRoute)[0]?.body).toMatchObject({ title: "The Crossing" });
    expect(view.transport.calls.filter((call) => call.method === "load").map((call) => call.id)).toEqual([50]);
    expect(view.dialog()).toBeNull();
    expect(view.seen.closed).toBe(1);
  });

  it("opens the book page when there is no first chapter to open", async () => {
    const view = await renderReadyDialog({ create: () => created(false) });
    await whenStartable(view);
    act(() => view.start().click());
    await waitFor(() => expect(view.location()?.pathname).toBe("/project/9"));
    expect(view.dialog()).toBeNull();
  });

  it.each([
    ["offline", { online: false }, "Needs a connection"],
    ["without books on the plan", { capabilities: [] }, "Soon"],
  ])("%s, says why and does not start", async (_case, options, reason) => {
    const view = await renderReadyDialog({ ...options, create: () => created(false) });
    await waitFor(() => expect(view.dialog()?.querySelector("[data-new-book-blocked]")?.textContent).toBe(reason));
    expect(view.start().disabled).toBe(true);
    expect(view.start().title).toBe(reason);
    fireEvent.submit(view.titleField().form as HTMLFormElement);
    await act(async () => undefined);
    expect(view.sent(createRoute)).toHaveLength(0);
  });

  it.each([
    [
      "the service cannot be reached",
      { reject: "network" },
      "The book could not be started. Your title is still here. Try again.",
    ],
    [
      "the plan's limit of books is reached",
      refusal(409, "capped", { cap: "projects" }),
      "The book could not be started. Your title is still here. Try again.",
    ],
  ])("stays open with the title when %s", async (_case, answer, sentence) => {
    const view = await renderReadyDialog({ create: () => answer });
    await whenStartable(view);
    fireEvent.change(view.titleField(), { target: { value: "The Crossing" } });
    act(() => view.start().click());
    await waitFor(() => expect(within(view.dialog()!).getByRole("alert").textContent).toBe(sentence));
    expect(view.titleField().value).toBe("The Crossing");
    expect(view.seen.closed).toBe(0);
  });

  it("names the plan's limit when the account knows it", async () => {
    const view = renderNewBook({ create: () => refusal(409, "capped", { cap: "projects" }) });
    // Before the account is first read.
    view.service.caps = { ...view.service.caps, projects: 2 };
    await whenStartable(view);
    act(() => view.start().click());
    await waitFor(() =>
      expect(within(view.dialog()!).getByRole("alert").textContent).toMatch(/^Your plan holds 2 books at a time/),
    );
  });

  it("shows Creating… while the book is made, and neither Escape nor Cancel closes it then", async () => {
    const view = await renderReadyDialog({ create: () => ({ hang: true }) });
    await whenStartable(view);
    act(() => view.start().click());
    await waitFor(() => expect(view.start().textContent).toBe("Creating…"));
    expect(view.start().getAttribute("aria-busy")).toBe("true");
    expect(within(view.dialog()!).getByRole<HTMLButtonElement>("button", { name: "Cancel" }).disabled).toBe(true);
    fireEvent.keyDown(view.titleField(), { key: "Escape" });
    expect(view.dialog()).not.toBeNull();
    expect(view.seen.closed).toBe(0);
  });

  it.each([
    [
      "Cancel",
      (view: ReturnType<typeof renderNewBook>) =>
        act(() => within(view.dialog()!).getByRole("button", { name: "Cancel" }).click()),
    ],
    ["Escape", (view: ReturnType<typeof renderNewBook>) => fireEvent.keyDown(view.titleField(), { key: "Escape" })],
  ])("closes on %s when nothing runs", async (_case, close) => {
    const view = await renderReadyDialog();
    close(view);
    await waitFor(() => expect(view.dialog()).toBeNull());
    expect(view.seen.closed).toBe(1);
    expect(view.sent(createRoute)).toHaveLength(0);
  });
});
