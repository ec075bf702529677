import { act, cleanup, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { setHostBridgeForTests } from "../../platform/host";
import { fakeSessionHost, sessionRecord } from "../../service/session/fakeSessionHost";
import { movedNotice, useTrashList, type MovedSubject, type TrashListView } from "../library";
import { bookRecord, draftRecordOf } from "../library/libraryTesting";
import { refusal, renderLibraryView, type LibraryViewOptions } from "../library/libraryViewTesting";
import type { ScriptedAnswer } from "../../service/fakeRequestFunction";
import { TrashNoticeView } from "./TrashNoticeView";

// The desk's trash notice over the whole signed-in desk; the notices are put in the trash
// list as the library's flows put them.

beforeEach(() => {
  setHostBridgeForTests(fakeSessionHost(sessionRecord("tok-1", "7")).bridge);
});

afterEach(() => {
  cleanup();
  setHostBridgeForTests(null);
});

function renderNotice(options: LibraryViewOptions & { routes?: Record<string, () => ScriptedAnswer> } = {}) {
  const seen: { trash?: TrashListView } = {};
  function Desk() {
    seen.trash = useTrashList();
    return (
      <>
        <button type="button" data-elsewhere="">
          Elsewhere
        </button>
        <TrashNoticeView />
      </>
    );
  }
  const view = renderLibraryView([{ path: "/", element: <Desk /> }], {
    ...options,
    arrange: (service) => {
      for (const [key, answer] of Object.entries(options.routes ?? {})) service.routes.set(key, answer);
    },
  });
  const notice = () => view.container.querySelector<HTMLElement>("[data-notice=trash]");
  const elsewhere = () => view.container.querySelector<HTMLElement>("[data-elsewhere]") as HTMLElement;
  return {
    ...view,
    seen,
    notice,
    elsewhere,
    button: (name: string) => within(notice()!).getByRole<HTMLButtonElement>("button", { name }),
  };
}

async function renderReadyNotice(options: Parameters<typeof renderNotice>[0] = {}) {
  const view = renderNotice(options);
  await waitFor(() => expect(view.seen.trash?.served).toBe(true));
  return view;
}

const poem: MovedSubject = { type: "draft", id: 40, inBook: false, word: "poem" };

describe("the moved notice", () => {
  it("says the piece moved to Trash, takes the focus, and gives it back when closed", async () => {
    const view = await renderReadyNotice();
    view.elsewhere().focus();
    act(() => void view.seen.trash!.showNotice(movedNotice(poem)));

    const box = view.notice() as HTMLElement;
    expect(within(box).getByRole("status").textContent).toBe("Moved to Trash.");
    expect(view.button("Undo").disabled).toBe(false);
    await waitFor(() => expect(document.activeElement).toBe(box));

    act(() => view.button("Close").click());
    expect(view.notice()).toBeNull();
    expect(view.seen.trash?.notice).toBeNull();
    await waitFor(() => expect(document.activeElement).toBe(view.elsewhere()));
  });

  it.each([
    ["a loose poem", poem, null, null],
    [
      "a poem that came back without its book",
      { ...poem, inBook: true },
      null,
      "Restored as a loose poem. Its book is still in Trash.",
    ],
    ["a poem that stayed in its book", { ...poem, inBook: true }, 7, null],
  ])("undoes the move of %s", async (_case, moved, projectId, said) => {
    const view = await renderReadyNotice({
      routes: {
        "POST /api/v1/desk/drafts/40/restore/": () => ({ body: { document: draftRecordOf(40, { projectId }) } }),
      },
      pulled: [draftRecordOf(40, { projectId })],
    });
    act(() => void view.seen.trash!.showNotice(movedNotice(moved)));
    act(() => view.button("Undo").click());

    await waitFor(() => expect(view.sent("POST /api/v1/desk/drafts/40/restore/")).toHaveLength(1));
    if (said === null) await waitFor(() => expect(view.notice()).toBeNull());
    else await waitFor(() => expect(view.notice()?.textContent).toContain(said));
  });

  it("offline, disables Undo with its reason and says it needs a connection; Close still works", async () => {
    const view = await renderReadyNotice({ online: false });
    act(() => void view.seen.trash!.showNotice(movedNotice(poem)));
    const undo = view.button("Undo");
    expect(undo.disabled).toBe(true);
    expect(undo.title).toBe("Needs a connection");
    expect(view.notice()?.querySelector(".trash-notice__note")?.textContent).toBe("Needs a connection");

    act(() => view.button("Close").click());
    expect(view.notice()).toBeNull();
  });

  it("says, as an alert, why an undo was refused", async () => {
    const view = await renderReadyNotice({
      routes: { "POST /api/v1/desk/drafts/40/restore/": () => refusal(409, "capped", { cap: "looseDrafts" }) },
    });
    act(() => void view.seen.trash!.showNotice(movedNotice(poem)));
    act(() => view.button("Undo").click());
    await waitFor(() =>
      expect(within(view.notice()!).getByRole("alert").textContent).toBe(
        "Your plan's limit of 20 loose drafts is reached. Set one aside to restore this one.",
      ),
    );
  });
});

describe("a said notice", () => {
  it.each([
    ["polite", "status"],
    ["alert", "alert"],
  ] as const)("is heard as a %s notice", async (tone, role) => {
    const view = await renderReadyNotice();
    act(() => void view.seen.trash!.say("Restored.", { tone }));
    expect(within(view.notice()!).getByRole(role).textContent).toBe("Restored.");
    expect(within(view.notice()!).queryByRole("button", { name: "Restore the book" })).toBeNull();
  });

  it("leaves the focus where it is when it says so", async () => {
    const view = await renderReadyNotice();
    view.elsewhere().focus();
    act(() => void view.seen.trash!.say("Kept as a new piece.", { takesFocus: false }));
    expect(view.notice()?.textContent).toContain("Kept as a new piece.");
    await act(async () => undefined);
    expect(document.activeElement).toBe(view.elsewhere());
  });

  it("restores the book it names, and goes", async () => {
    const view = await renderReadyNotice({
      routes: {
        "POST /api/v1/desk/projects/7/restore/": () => ({ body: { project: bookRecord(7), restoredDraftIds: [] } }),
      },
    });
    act(() => void view.seen.trash!.say("This poem belongs to a book in Trash.", { tone: "alert", restoreBookId: 7 }));
    act(() => view.button("Restore the book").click());
    await waitFor(() => expect(view.notice()).toBeNull());
    expect(view.sent("POST /api/v1/desk/projects/7/restore/")).toHaveLength(1);
  });

  it("offline, disables Restore the book with its reason", async () => {
    const view = await renderReadyNotice({ online: false });
    act(() => void view.seen.trash!.say("This poem belongs to a book in Trash.", { tone: "alert", restoreBookId: 7 }));
    expect(view.button("Restore the book").disabled).toBe(true);
    expect(view.button("Restore the book").title).toBe("Needs a connection");
    expect(view.notice()?.querySelector(".trash-notice__note")).toBeNull();
  });
});
