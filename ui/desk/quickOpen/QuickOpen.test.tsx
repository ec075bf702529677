import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { useState } from "react";
import { Route, Routes, useParams } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setHostBridgeForTests } from "../../platform/host";
import { fakeSessionHost, sessionRecord } from "../../service/session/fakeSessionHost";
import { documentOfText, type StoredDocument } from "../../sync";
import { fixtureTime, storedDocument, syncedPiece } from "../../sync/deskStoreFixtures";
import { createScriptedTransport } from "../../sync/syncEngineTesting";
import { DeskRig } from "../deskTesting";
import { QuickOpen } from "./QuickOpen";

// Quick open over the desk rig: a desk session on an in-memory store, offline.

const long = "a heron stands in the shallows of the estuary and does not move at all until the light goes";

/** The piece's text, on this desk and as the service last had it. */
const text = (words: string) => ({ contentJson: documentOfText(words), body: words });

const desk: StoredDocument[] = [
  syncedPiece({ localId: "heron", id: 1, title: "Heron", ...text(long) }),
  storedDocument("ferry", { title: "Night Ferry", ...text("the ferry came\nround the point") }),
  syncedPiece({ localId: "winter", id: 3, title: "Winter", ...text("Boats asleep under snow"), archivedAt: fixtureTime }),
  syncedPiece({ localId: "binned", id: 4, title: "Harbour Song", ...text("boats"), deletedAt: fixtureTime, dirty: true }),
  syncedPiece({ localId: "lost", id: 5, title: "Lighthouse", ...text("a lamp"), serverGoneAt: fixtureTime, dirty: true }),
];

function Opened() {
  return <p data-opened={useParams().localId} />;
}

/** Quick open on the desk page, as the screen shows it; closing it records the call. */
function Screen({ onClose }: { onClose: () => void }) {
  const [open, setOpen] = useState(true);
  const close = () => {
    onClose();
    setOpen(false);
  };
  return (
    <Routes>
      <Route path="/" element={<QuickOpen open={open} onClose={close} />} />
      <Route path="/desk/:localId" element={<Opened />} />
    </Routes>
  );
}

beforeEach(() => setHostBridgeForTests(fakeSessionHost(sessionRecord("tok-1", "7")).bridge));

afterEach(() => {
  cleanup();
  setHostBridgeForTests(null);
});

async function openQuickOpen() {
  const onClose = vi.fn();
  const { container } = render(
    <DeskRig transport={createScriptedTransport()} docs={desk}>
      <Screen onClose={onClose} />
    </DeskRig>,
  );
  const field = await screen.findByRole("combobox", { name: "Jump to a poem" });
  // The desk's pieces arrive once the session has opened its store.
  await waitFor(() => expect(screen.getAllByRole("option").length).toBeGreaterThan(0));
  const titles = () => screen.queryAllByRole("option").map((row) => row.querySelector(".quick-open__title")?.textContent);
  const selected = () => screen.queryAllByRole("option").find((row) => row.getAttribute("aria-selected") === "true");
  const type = (text: string) => fireEvent.change(field, { target: { value: text } });
  const press = (key: string) => fireEvent.keyDown(field, { key });
  const openedId = () => container.querySelector<HTMLElement>("[data-opened]")?.dataset.opened ?? null;
  return { field, onClose, titles, selected, type, press, openedId };
}

describe("quick open", () => {
  it("opens with the focus in its field, listing the pieces not set aside with preview and chip", async () => {
    const { field, titles } = await openQuickOpen();
    expect(document.activeElement).toBe(field);
    expect(titles()).toEqual(["Heron", "Night Ferry", "Lighthouse"]);

    const rows = screen.getAllByRole("option");
    const heron = rows[0]!;
    // The preview is cut to 60 characters, its "…" included.
    const preview = heron.querySelector(".quick-open__preview")?.textContent ?? "";
    expect(preview).toHaveLength(60);
    expect(preview.endsWith("…")).toBe(true);
    expect(rows.map((row) => row.querySelector("[data-sync-chip]")?.textContent)).toEqual([
      "Synced",
      "Unsent",
      "Deleted forever",
    ]);
  });

  it.each([
    ["finds a set-aside piece by a word of its body, whatever its case", "boats", ["Winter"]],
    ["never finds a piece in Trash", "harbour", []],
    ["finds a gone piece", "lighthouse", ["Lighthouse"]],
  ])("%s", async (_name, query, expected) => {
    const { type, titles } = await openQuickOpen();
    act(() => type(query));
    expect(titles()).toEqual(expected);
  });

  it("says so when nothing matches, and lists again when the query is cleared", async () => {
    const { type, titles } = await openQuickOpen();
    act(() => type("zebra"));
    expect(titles()).toEqual([]);
    expect(screen.getByRole("status").textContent).toBe("No poem matches that.");
    act(() => type(""));
    expect(titles()).toHaveLength(3);
    expect(screen.getByRole("status").textContent).toBe("");
  });

  it("moves the selection with Up and Down, wrapping at both ends, and names it as the field's active option", async () => {
    const { field, press, selected } = await openQuickOpen();
    const walk: Array<[string | null, string]> = [
      [null, "Heron"],
      ["ArrowDown", "Night Ferry"],
      ["ArrowDown", "Lighthouse"],
      ["ArrowDown", "Heron"],
      ["ArrowUp", "Lighthouse"],
      ["ArrowUp", "Night Ferry"],
    ];
    for (const [key, title] of walk) {
      if (key !== null) act(() => press(key));
      const row = selected();
      expect(row?.querySelector(".quick-open__title")?.textContent, `after ${key}`).toBe(title);
      expect(field.getAttribute("aria-activedescendant")).toBe(row?.id);
    }
  });

  it("selects the first result again when the query changes", async () => {
    const { press, type, selected } = await openQuickOpen();
    act(() => press("ArrowDown"));
    act(() => type("e"));
    expect(selected()).toBe(screen.getAllByRole("option")[0]);
  });

  it.each([
    [
      "Enter opens the selected piece",
      (quick: Awaited<ReturnType<typeof openQuickOpen>>) => {
        act(() => quick.press("ArrowDown"));
        act(() => quick.press("Enter"));
      },
      "ferry",
    ],
    [
      "a click opens the piece",
      () => act(() => fireEvent.click(within(screen.getAllByRole("option")[2]!).getByText("Lighthouse"))),
      "lost",
    ],
  ])("%s and closes", async (_name, choose, localId) => {
    const quick = await openQuickOpen();
    choose(quick);
    await waitFor(() => expect(quick.openedId()).toBe(localId));
    expect(quick.onClose).toHaveBeenCalled();
  });

  it("Enter does nothing when nothing matches", async () => {
    const quick = await openQuickOpen();
    act(() => quick.type("zebra"));
    act(() => quick.press("Enter"));
    expect(quick.openedId()).toBeNull();
    expect(quick.onClose).not.toHaveBeenCalled();
  });

  it.each([
    ["Escape", () => fireEvent.keyDown(document.activeElement!, { key: "Escape" })],
    [
      "a press outside",
      () => {
        const overlay = document.querySelector(".quick-open-overlay")!;
        fireEvent.pointerDown(overlay, { button: 0, pointerId: 1, pointerType: "mouse" });
        fireEvent.pointerUp(overlay, { button: 0, pointerId: 1, pointerType: "mouse" });
        fireEvent.click(overlay, { button: 0, detail: 1 });
      },
    ],
  ])("%s closes it without opening anything", async (_name, dismiss) => {
    const quick = await openQuickOpen();
    act(() => dismiss());
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(quick.onClose).toHaveBeenCalledTimes(1);
    expect(quick.openedId()).toBeNull();
  });
});
