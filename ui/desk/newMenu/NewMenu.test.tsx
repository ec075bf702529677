import type { ReactNode } from "react";
import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { useLocation, useParams } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setHostBridgeForTests } from "../../platform/host";
import { fakeSessionHost, sessionRecord } from "../../service/session/fakeSessionHost";
import { renderLibraryView } from "../library/libraryViewTesting";
import { useEngine } from "../session";
import { NewMenu } from "./NewMenu";
import { newMenuPoint } from "./newMenuPlacement";

beforeEach(() => setHostBridgeForTests(fakeSessionHost(sessionRecord("tok-1", "7")).bridge));

afterEach(() => {
  cleanup();
  setHostBridgeForTests(null);
});

/** The piece's route: which piece opened, its kind, and where its caret was asked to go. */
function Opened() {
  const localId = useParams().localId;
  const doc = useEngine().documents.find((listed) => listed.localId === localId);
  const caret = (useLocation().state as { caret?: string } | null)?.caret;
  return <p data-opened={localId} data-kind={doc?.kind} data-caret={caret} data-project={String(doc?.projectId)} />;
}

/** As the New buttons are: the menu opens once the desk session is ready. */
function WhenReady({ children }: { children: ReactNode }) {
  return useEngine().status === "ready" ? children : null;
}

interface Setup {
  /** The account's capabilities; null for an account that never answers (capabilities unknown). */
  capabilities?: string[] | null;
  online?: boolean;
  anchor?: DOMRect | null;
}

async function openNewMenu({ capabilities = ["projects"], online = true, anchor = null }: Setup = {}) {
  const onClose = vi.fn();
  const onNewBook = vi.fn();
  const { container } = renderLibraryView(
    [
      {
        path: "/",
        element: (
          <WhenReady>
            <NewMenu anchor={anchor} onClose={onClose} onNewBook={onNewBook} />
          </WhenReady>
        ),
      },
      { path: "/desk/:localId", element: <Opened /> },
    ],
    {
      capabilities: capabilities ?? [],
      online,
      arrange: (service) => {
        if (capabilities === null) service.routes.set("GET /api/v1/desk/account/", () => ({ hang: true }));
      },
    },
  );
  const menu = await screen.findByRole("menu", { name: "New" });
  const item = (name: string) => screen.getByRole("menuitem", { name: new RegExp(`^${name}`) });
  const opened = () => container.querySelector<HTMLElement>("[data-opened]")?.dataset ?? null;
  return { menu, item, onClose, onNewBook, opened, container };
}

describe("where the New menu opens", () => {
  it.each([
    ["under a button, at its bottom-left corner and 4 px lower", { left: 300, bottom: 52 }, { x: 300, y: 56 }],
    ["without a button, at 24, 64", null, { x: 24, y: 64 }],
  ])("%s", async (_name, anchor, point) => {
    expect(newMenuPoint(anchor)).toEqual(point);
    const { container } = await openNewMenu({ anchor: anchor === null ? null : ({ ...anchor } as DOMRect) });
    const corner = container.ownerDocument.querySelector<HTMLElement>(".new-menu__corner");
    expect([corner?.style.left, corner?.style.top]).toEqual([`${point.x}px`, `${point.y}px`]);
  });
});

describe("the New menu", () => {
  it("lists Poem, Story and Book, and takes the focus", async () => {
    const { menu } = await openNewMenu();
    expect(screen.getAllByRole("menuitem").map((row) => row.textContent)).toEqual(["Poem", "Story", "Book"]);
    await waitFor(() => expect(menu.contains(document.activeElement)).toBe(true));
  });

  it("opened from the keyboard, puts the focus on Poem", async () => {
    // The last interaction was a key, as when the writer pressed Enter on a New button.
    fireEvent.keyDown(document.body, { key: "Enter" });
    const { item } = await openNewMenu();
    await waitFor(() => expect(document.activeElement).toBe(item("Poem")));
  });

  it.each([
    ["books not served", ["desk_sync_v1"], true, "Soon"],
    ["offline", ["projects"], false, "Needs a connection"],
    ["the account not known yet", null, true, "Needs a connection"],
  ])("offers Book disabled with its reason when %s", async (_name, capabilities, online, reason) => {
    const { item, onNewBook } = await openNewMenu({ capabilities, online });
    const book = await waitFor(() => {
      const found = item("Book");
      expect(found.getAttribute("aria-disabled")).toBe("true");
      return found;
    });
    expect(book.textContent).toBe(`Book${reason}`);
    act(() => fireEvent.click(book));
    expect(onNewBook).not.toHaveBeenCalled();
  });

  it("asks for the new-book dialog from Book when books can be started, and closes", async () => {
    const { item, onNewBook, onClose } = await openNewMenu();
    const book = await waitFor(() => {
      const found = item("Book");
      expect(found.getAttribute("aria-disabled")).toBeNull();
      return found;
    });
    expect(book.textContent).toBe("Book");
    act(() => fireEvent.keyDown(book, { key: "Enter" }));
    act(() => fireEvent.keyUp(book, { key: "Enter" }));
    await waitFor(() => expect(onNewBook).toHaveBeenCalledTimes(1));
    expect(onClose).toHaveBeenCalled();
  });

  it.each(["Poem", "Story"])("%s starts a loose piece of that kind and opens it with its title focused", async (name) => {
    const { item, onClose, opened } = await openNewMenu({ online: false });
    act(() => fireEvent.click(item(name)));
    await waitFor(() => expect(opened()?.kind).toBe(name.toLowerCase()));
    expect(opened()?.caret).toBe("title");
    expect(opened()?.project).toBe("null");
    expect(onClose).toHaveBeenCalled();
  });

  it("closes on Escape without starting anything", async () => {
    const { menu, onClose, onNewBook, opened } = await openNewMenu();
    await waitFor(() => expect(menu.contains(document.activeElement)).toBe(true));
    act(() => fireEvent.keyDown(document.activeElement!, { key: "Escape" }));
    expect(onClose).toHaveBeenCalled();
    expect(onNewBook).not.toHaveBeenCalled();
    expect(opened()).toBeNull();
  });
});
