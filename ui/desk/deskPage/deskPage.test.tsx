import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import type { Editor } from "@tiptap/core";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { Route, Routes } from "react-router";
import { setHostBridgeForTests } from "../../platform/host";
import { fakeSessionHost, sessionRecord } from "../../service/session/fakeSessionHost";
import { documentOfText } from "../../sync";
import { syncedPiece } from "../../sync/deskStoreFixtures";
import { createScriptedTransport, serverRecord, summaryOf, type ScriptedTransport } from "../../sync/syncEngineTesting";
import type { CommandBus } from "../commands";
import { DeskRig, type DeskRigOptions } from "../deskTesting";
import { HomeView } from "./HomeView";
import { PieceView } from "./PieceView";

let transport: ScriptedTransport;

beforeEach(() => {
  setHostBridgeForTests(fakeSessionHost(sessionRecord("tok-1", "7")).bridge);
  transport = createScriptedTransport();
  transport.script("list", { answer: { documents: [], serverTime: "2025-03-01T10:00:00.000Z", purged: [] } });
});

afterEach(() => {
  cleanup();
  setHostBridgeForTests(null);
});

/** The desk page over a desk session whose store is in memory and whose service is scripted. */
function renderDesk(options: Omit<DeskRigOptions, "transport" | "children"> = {}) {
  return render(
    <DeskRig transport={transport} {...options}>
      <Routes>
        <Route path="/" element={<HomeView />} />
        <Route path="/desk/:localId" element={<PieceView />} />
      </Routes>
    </DeskRig>,
  );
}

describe("the desk page", () => {
  it("creates a poem, opens it in the editor, and lists it untitled and waiting to send", async () => {
    const { container } = renderDesk();
    const newPoem = await screen.findByRole("button", { name: "New poem" });
    await waitFor(() => expect(newPoem).toHaveProperty("disabled", false));
    fireEvent.click(newPoem);

    const view = await waitFor(() => {
      const desk = container.querySelector<HTMLElement>("[data-route=desk]");
      if (desk === null) throw new Error("the desk view did not open");
      return desk;
    });
    const localId = view.dataset.localId ?? "";
    expect(localId).not.toBe("");
    await waitFor(() => expect(container.querySelector("[data-editor] .ProseMirror")).not.toBeNull());
    expect(container.querySelector<HTMLElement>("[data-editor]")?.dataset.kind).toBe("poem");
    expect(container.querySelector<HTMLInputElement>("[data-title-field]")?.value).toBe("");

    // Offline, the new poem waits to be sent; the list shows it untitled and pending.
    fireEvent.click(screen.getByRole("link", { name: "Your desk" }));
    const row = await waitFor(() => {
      const found = container.querySelector<HTMLElement>(`[data-piece-row][data-local-id="${localId}"]`);
      if (found === null) throw new Error("the new poem is not listed");
      return found;
    });
    expect(row.dataset.kind).toBe("poem");
    expect(row.dataset.syncState).toBe("pending");
    expect(row.querySelector("a")?.textContent).toBe("Untitled");
  });
});

describe("the open piece", () => {
  const listOf = (...records: ReturnType<typeof serverRecord>[]) => ({
    answer: { documents: records.map(summaryOf), serverTime: "2025-03-01T10:00:00.000Z", purged: [] },
  });
  const editorText = (container: HTMLElement) => container.querySelector("[data-editor] .ProseMirror")?.textContent;

  /** Opens p1, synced at revision 4, on a desk that is online; focusing the window pulls. */
  async function openSyncedPiece(onBus?: (bus: CommandBus) => void) {
    transport = createScriptedTransport();
    transport.script("list", listOf(serverRecord({ rev: 4 })));
    let focus: ((focused: boolean) => void) | null = null;
    const { container } = renderDesk({
      docs: [syncedPiece()],
      online: true,
      path: "/desk/p1",
      onFocus: (handler) => (focus = handler),
      onBus,
    });
    await waitFor(() => expect(editorText(container)).toBe("their ferry"));
    return { container, focusWindow: () => focus?.(true) };
  }

  it("takes in a newer version pulled from the service while nothing typed here is unsent", async () => {
    const { container, focusWindow } = await openSyncedPiece();

    const newer = serverRecord({ rev: 5, text: "their ferry, at dawn", updatedAt: "2025-03-01T10:05:00.000Z" });
    transport.script("list", listOf(newer));
    transport.script("load", { answer: { document: newer } });
    focusWindow();
    await waitFor(() => expect(editorText(container)).toBe("their ferry, at dawn"));
    expect(container.querySelector<HTMLElement>("[data-editor]")?.dataset.unsent).toBe("false");
  });

  it("keeps what the writer is typing over a newer version, and names the revision it was typed on", async () => {
    const { container, focusWindow } = await openSyncedPiece();
    const title = container.querySelector<HTMLInputElement>("[data-title-field]") as HTMLInputElement;
    fireEvent.change(title, { target: { value: "Crossing" } });

    // Another device saved revision 5 before the typing reached the desk.
    const newer = serverRecord({ rev: 5, text: "their ferry, at dawn", updatedAt: "2025-03-01T10:05:00.000Z" });
    transport.script("list", listOf(newer));
    transport.script("load", { answer: { document: newer } });
    transport.script("save", { hold: new Promise(() => undefined) });
    focusWindow();

    await waitFor(() => expect(transport.calls.some((call) => call.method === "save")).toBe(true), { timeout: 3000 });
    expect(title.value).toBe("Crossing");
    // The save names the revision the writer saw, so the service keeps both versions.
    expect(transport.calls.find((call) => call.method === "save")?.body).toMatchObject({ baseRev: 4, title: "Crossing" });
  });

  /** The TipTap editor behind the open piece's text box. */
  const editorOf = (container: HTMLElement) =>
    (container.querySelector("[data-editor] .ProseMirror") as HTMLElement & { editor: Editor }).editor;

  it("takes in a pulled version with the caret where it was, and keeps it out of undo", async () => {
    const { container, focusWindow } = await openSyncedPiece();
    const editor = editorOf(container);
    editor.commands.setTextSelection(4);

    const newer = serverRecord({ rev: 5, text: "the ferry, at dawn", updatedAt: "2025-03-01T10:05:00.000Z" });
    transport.script("list", listOf(newer));
    transport.script("load", { answer: { document: newer } });
    focusWindow();
    await waitFor(() => expect(editorText(container)).toBe("the ferry, at dawn"));
    expect(editor.state.selection.anchor).toBe(4);
    expect(editor.can().undo()).toBe(false);
  });

  it("opens a piece in conflict read-only and refuses typing", async () => {
    const conflict = {
      server: serverRecord({ rev: 5, text: "theirs" }),
      mine: { contentJson: documentOfText("mine"), title: "Untitled draft", editedAt: "2025-03-01T10:00:00.000Z" },
      preserved: true,
      conflictVersionId: 3,
      detectedAt: "2025-03-01T10:01:00.000Z",
    };
    const { container } = renderDesk({ docs: [syncedPiece({ syncState: "conflict", conflict })], path: "/desk/p1" });
    await waitFor(() => expect(editorText(container)).toBe("their ferry"));
    const editor = editorOf(container);
    await waitFor(() => expect(editor.isEditable).toBe(false));
    expect(container.querySelector<HTMLInputElement>("[data-title-field]")?.readOnly).toBe(true);
    expect(container.querySelector<HTMLElement>(".editor-host")?.dataset.mode).toBe("read-only");
  });

  it("shows a piece it cannot hold as plain text, read-only", async () => {
    const underlined = {
      type: "doc",
      content: [{ type: "paragraph", content: [{ type: "text", text: "marked", marks: [{ type: "underline" }] }] }],
    };
    const { container } = renderDesk({ docs: [syncedPiece({ contentJson: underlined as never })], path: "/desk/p1" });
    await screen.findByText(/formatting this app cannot hold/);
    expect(container.querySelector("[data-editor]")).toBeNull();
    expect(container.querySelector("[data-editor-plain]")?.textContent).toBe("marked");
    expect(container.querySelector<HTMLInputElement>("[data-title-field]")?.readOnly).toBe(true);
  });

  it.each([
    { kind: "story" as const, inserted: true },
    { kind: "poem" as const, inserted: false },
  ])("inserts a scene break from the command in a $kind: $inserted", async ({ kind, inserted }) => {
    let bus: CommandBus | null = null;
    const { container } = renderDesk({ docs: [syncedPiece({ kind })], path: "/desk/p1", onBus: (found) => (bus = found) });
    await waitFor(() => expect(editorText(container)).toBe("their ferry"));
    await waitFor(() => expect(bus?.has("scene-break")).toBe(true));
    bus!.run("scene-break");
    expect(container.querySelectorAll("[data-editor] [data-scene-break]").length).toBe(inserted ? 1 : 0);
  });

  it("bolds the selection, and saves what was typed at once on save-now", async () => {
    let bus: CommandBus | null = null;
    const { container } = await openSyncedPiece((found) => (bus = found));
    const editor = editorOf(container);
    editor.commands.setTextSelection({ from: 1, to: 6 });
    bus!.run("bold");
    expect(container.querySelector("[data-editor] strong")?.textContent).toBe("their");

    transport.script("save", { answer: { outcome: "saved", rev: 5, body: "their ferry" } });
    await bus!.runAsync("save-now");
    expect(transport.calls.filter((call) => call.method === "save")).toHaveLength(1);
    expect(container.querySelector<HTMLElement>("[data-editor]")?.dataset.unsent).toBe("false");
  });
});
