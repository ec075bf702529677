import type { Editor, JSONContent } from "@tiptap/core";
import { createRoot } from "react-dom/client";
import { Route, Routes } from "react-router";
import { PieceView } from "../../../ui/desk/deskPage/PieceView";
import { DeskRig } from "../../../ui/desk/deskTesting";
import { schemaForKind } from "../../../ui/desk/editor";
import { setHostBridgeForTests } from "../../../ui/platform/host";
import { fakeSessionHost, sessionRecord } from "../../../ui/service/session/fakeSessionHost";
import { textOfDocument, type DocumentJson } from "../../../ui/sync";
import { syncedPiece } from "../../../ui/sync/deskStoreFixtures";
import { createScriptedTransport } from "../../../ui/sync/syncEngineTesting";

/**
 * The whole editor host of the desk, as a piece's route shows it: the story in the desk's
 * session (a store in memory, offline), the title field, the hand-over and the commands it
 * registers. Answers its TipTap editor once it is on the page.
 */
export async function openEditorHost(element: HTMLElement, content: JSONContent): Promise<Editor> {
  setHostBridgeForTests(fakeSessionHost(sessionRecord("tok-1", "7")).bridge);
  // As the editor would have stored it: runs of text with the same marks joined.
  const contentJson = schemaForKind("story").nodeFromJSON(content).toJSON() as DocumentJson;
  const story = syncedPiece({ kind: "story", contentJson, body: textOfDocument(contentJson) });
  let failure: unknown = null;
  createRoot(element, { onUncaughtError: (error) => (failure = error) }).render(
    <DeskRig transport={createScriptedTransport()} docs={[story]} path={`/desk/${story.localId}`}>
      <Routes>
        <Route path="/desk/:localId" element={<PieceView />} />
      </Routes>
    </DeskRig>,
  );
  const until = performance.now() + 30000;
  for (;;) {
    const body = element.querySelector("[data-editor] .ProseMirror") as (HTMLElement & { editor?: Editor }) | null;
    if (body?.editor !== undefined) return body.editor;
    if (failure !== null) throw failure instanceof Error ? failure : new Error(String(failure));
    if (performance.now() > until) throw new Error(`the editor host did not open: ${element.textContent?.slice(0, 200)}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}
