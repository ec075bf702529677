import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { useParams } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setHostBridgeForTests } from "../../platform/host";
import { shortcutLabel } from "../../platform/platformKind";
import { fakeSessionHost, sessionRecord } from "../../service/session/fakeSessionHost";
import { deskStoreFileName, documentOfText, type StoredDocument } from "../../sync";
import { conflictRecord, fixtureTime, storedDocument, syncedPiece } from "../../sync/deskStoreFixtures";
import { createScriptedTransport } from "../../sync/syncEngineTesting";
import type { CommandBus } from "../commands";
import { formatDateTime } from "../library/displayRules";
import { deferred } from "../library/libraryTesting";
import { DeskRig, deskRigOwner } from "../deskTesting";
import { renderLibraryView } from "../library/libraryViewTesting";
import { OWNER_MISMATCH_MESSAGE } from "../session";
import { HomeView, type HomeViewProps } from "./HomeView";

// The desk page over the desk rig (a desk session on an in-memory store, offline) with an
// account that serves books. The gone-piece flows are the desk's own (tested with them); here
// they are stand-ins, so the page's part in them can be watched.

const gone = vi.hoisted(() => ({ keep: vi.fn(), remove: vi.fn(), close: vi.fn() }));
vi.mock("../gone/useGoneActions", () => ({ useGoneActions: () => gone }));

const long = "The heron stands in the shallows of the estuary and does not move at all until the light goes out over the water";

/** The piece's text on this desk; the service's copy of its body is older. */
const text = (words: string) => ({ contentJson: documentOfText(words), body: "an older version" });

const desk: StoredDocument[] = [
  syncedPiece({ localId: "heron", id: 1, title: "Heron", ...text(`\n  ${long}\nsecond line`) }),
  storedDocument("ferry", { title: "Night Ferry", ...text("the ferry came\nround the point"), projectId: 5 }),
  syncedPiece({ localId: "twice", id: 2, title: "Tide", ...text(""), syncState: "conflict", conflict: conflictRecord }),
  syncedPiece({ localId: "lost", id: 3, title: "Lighthouse", ...text("a lamp"), serverGoneAt: fixtureTime, dirty: true }),
  syncedPiece({ localId: "winter", id: 4, title: "Winter", ...text("boats asleep"), archivedAt: fixtureTime }),
  syncedPiece({ localId: "gull", id: 6, title: "Gull", ...text(""), archivedAt: fixtureTime, syncState: "pending", dirty: true }),
  syncedPiece({ localId: "binned", id: 7, title: "Harbour Song", ...text(""), deletedAt: fixtureTime, dirty: true }),
];

function Opened() {
  return <p data-opened={useParams().localId} />;
}

beforeEach(() => setHostBridgeForTests(fakeSessionHost(sessionRecord("tok-1", "7")).bridge));

afterEach(() => {
  cleanup();
  setHostBridgeForTests(null);
});

interface DeskOptions {
  docs?: StoredDocument[];
  online?: boolean;
  page?: HomeViewProps;
  onBus?: (bus: CommandBus) => void;
}

function renderDesk(options: DeskOptions = {}) {
  const { container } = renderLibraryView(
    [
      { path: "/", element: <HomeView {...options.page} /> },
      { path: "/desk/:localId", element: <Opened /> },
    ],
    // Offline unless asked: the service would list the gone piece again, and so bring it back.
    { docs: options.docs ?? desk, online: options.online ?? false, onBus: options.onBus },
  );
  const rows = () => [...container.querySelectorAll<HTMLElement>("[data-piece-row]")];
  const row = (localId: string) => container.querySelector<HTMLElement>(`[data-piece-row][data-local-id="${localId}"]`);
  const opened = () => container.querySelector<HTMLElement>("[data-opened]")?.dataset.opened ?? null;
  return { container, rows, row, opened };
}

/** Waits until the desk session is ready and has listed its pieces. */
async function readyDesk(options: DeskOptions = {}) {
  const page = renderDesk(options);
  const newButton = await screen.findByRole("button", { name: "New" });
  await waitFor(() => expect(newButton).toHaveProperty("disabled", false));
  if ((options.docs ?? desk).length > 0) await waitFor(() => expect(page.rows().length).toBeGreaterThan(0));
  return { ...page, newButton };
}

describe("the desk page", () => {
  it("is headed Your desk, with New named with its shortcut", async () => {
    const { newButton, container } = await readyDesk();
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Your desk");
    expect(newButton.getAttribute("title")).toBe(`New (${shortcutLabel("N")})`);
    expect(container.querySelector("[data-route=home]")).not.toBeNull();
  });

  it("invites the writer to start when the desk is empty", async () => {
    const { container } = await readyDesk({ docs: [] });
    const empty = await waitFor(() => {
      const found = container.querySelector("[data-desk-empty]");
      if (found === null) throw new Error("no empty state");
      return found;
    });
    expect([...empty.querySelectorAll("p")].map((p) => p.textContent)).toEqual([
      "Nothing here yet.",
      `Press New (${shortcutLabel("N")}) to start a poem, a story or a book. It is saved on this machine as you write, and sent to Kovani when you are online.`,
    ]);
  });

  it("lists every piece outside Trash flat, books ignored, the set-aside ones behind their toggle", async () => {
    const { rows, container } = await readyDesk();
    expect(container.querySelector("[data-desk-empty]")).toBeNull();
    expect(rows().map((row) => row.dataset.localId)).toEqual(["heron", "ferry", "twice", "lost"]);

    const toggle = screen.getByRole("button", { name: "Archived · 2" });
    expect(toggle.getAttribute("aria-expanded")).toBe("false");
    act(() => fireEvent.click(toggle));
    expect(toggle.getAttribute("aria-expanded")).toBe("true");
    expect(rows().map((row) => row.dataset.localId)).toEqual(["heron", "ferry", "twice", "lost", "winter", "gull"]);
    act(() => fireEvent.click(toggle));
    expect(rows()).toHaveLength(4);
  });

  it.each([
    // [piece, title, preview or gone marker, chip]
    ["heron", "Heron", `${long.slice(0, 89)}…`, null],
    ["ferry", "Night Ferry", "the ferry came", "Unsent"],
    ["twice", "Tide", null, "Two versions"],
    ["lost", "Lighthouse", "Words only on this desk", "Deleted forever"],
  ])("shows %s with its title, preview, edited time and chip when not synced", async (localId, title, preview, chip) => {
    const { row } = await readyDesk();
    const shown = row(localId)!;
    expect(shown.querySelector("a")?.textContent).toBe(title);
    expect(shown.querySelector(".desk-home__preview")?.textContent ?? null).toBe(preview);
    expect(shown.querySelector("[data-sync-chip]")?.textContent ?? null).toBe(chip);
    expect(shown.querySelector("time")?.textContent).toBe(`Edited ${formatDateTime(fixtureTime, new Date())}`);
  });

  it("opens a piece from its title", async () => {
    const { row, opened } = await readyDesk();
    act(() => row("ferry")!.querySelector("a")!.click());
    await waitFor(() => expect(opened()).toBe("ferry"));
  });

  it("opens the New menu from New, and its Book asks the desk for the new-book dialog", async () => {
    const newProject = vi.fn();
    let registered = false;
    const { newButton } = await readyDesk({
      online: true,
      onBus: (bus) => {
        if (registered) return;
        registered = true;
        bus.register({ "new-project": newProject });
      },
    });
    act(() => fireEvent.click(newButton));
    const menu = await screen.findByRole("menu", { name: "New" });
    expect(newButton.getAttribute("aria-expanded")).toBe("true");
    const book = await waitFor(() => {
      const found = within(menu).getByRole("menuitem", { name: "Book" });
      expect(found.getAttribute("aria-disabled")).toBeNull();
      return found;
    });
    act(() => fireEvent.click(book));
    await waitFor(() => expect(screen.queryByRole("menu")).toBeNull());
    expect(newProject).toHaveBeenCalledTimes(1);
    expect(newButton.getAttribute("aria-expanded")).toBe("false");
  });

  it("shows why the desk could not open, with New left disabled", async () => {
    // The desk's file belongs to another account: the session leaves it closed.
    const files = {
      [deskStoreFileName(deskRigOwner)]: JSON.stringify({ owner: { ...deskRigOwner, userId: "8" }, documents: {} }),
    };
    render(
      <DeskRig transport={createScriptedTransport()} files={files}>
        <HomeView />
      </DeskRig>,
    );
    const banner = await screen.findByRole("alert");
    expect(banner.textContent).toBe(OWNER_MISMATCH_MESSAGE);
    expect(screen.getByRole("button", { name: "New" })).toHaveProperty("disabled", true);
    expect(document.querySelector("[data-desk-empty]")).toBeNull();
  });

  it("shows the progress and arc sections only when it is given them", async () => {
    await readyDesk({ page: { progress: <p>12 days</p>, arc: <p>rising</p> } });
    expect(screen.getByRole("region", { name: "Progress" }).textContent).toBe("12 days");
    expect(screen.getByRole("region", { name: "Writing arc" }).textContent).toBe("rising");
    cleanup();
    const { container } = await readyDesk();
    expect(container.querySelector("[data-region]")).toBeNull();
  });
});

describe("a gone piece on the desk page", () => {
  it("offers to keep it, running one keep at a time however often it is pressed", async () => {
    const { row } = await readyDesk();
    const held = deferred<unknown>();
    gone.keep.mockReturnValue(held.promise);
    const keep = within(row("lost")!).getByRole("button", { name: "Keep as a new piece: Lighthouse" });
    expect(keep.textContent).toBe("Keep as a new piece");
    act(() => fireEvent.click(keep));
    act(() => fireEvent.click(keep));
    expect(gone.keep.mock.calls).toEqual([["lost"]]);

    await act(async () => held.resolve({ outcome: "failed" }));
    act(() => fireEvent.click(keep));
    expect(gone.keep).toHaveBeenCalledTimes(2);
  });

  it("deletes it from this desk once the writer confirms", async () => {
    const { row } = await readyDesk();
    gone.remove.mockResolvedValue(undefined);
    act(() => fireEvent.click(within(row("lost")!).getByRole("button", { name: "Delete from this desk: Lighthouse" })));
    const dialog = await screen.findByRole("alertdialog");
    expect(gone.remove).not.toHaveBeenCalled();
    act(() => fireEvent.click(within(dialog).getByRole("button", { name: "Delete" })));
    expect(gone.remove.mock.calls).toEqual([["lost"]]);
  });
});
