import "../../../ui/assets/kovani.css";
import { useState, type ReactNode } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { Route, Routes } from "react-router";
import { HomeView } from "../../../ui/desk/deskPage/HomeView";
import { DeskRig, deskRigOwner } from "../../../ui/desk/deskTesting";
import { LibraryProvider, useBookList } from "../../../ui/desk/library";
import { QuickOpen } from "../../../ui/desk/quickOpen";
import { useEngine } from "../../../ui/desk/session";
import { Sidebar, type SidebarProps } from "../../../ui/desk/sidebar";
import { setHostBridgeForTests } from "../../../ui/platform/host";
import { AccountProvider, useAccount } from "../../../ui/service/account/AccountProvider";
import { fakeRequestFunction } from "../../../ui/service/fakeRequestFunction";
import { useAuth } from "../../../ui/service/session/AuthProvider";
import { fakeSessionHost, sessionRecord } from "../../../ui/service/session/fakeSessionHost";
import { deskStoreFileName } from "../../../ui/sync";
import { createScriptedTransport } from "../../../ui/sync/syncEngineTesting";
import { answerLibrary, books, deskPieces, PIECES } from "./desk";

// The desk's library views over a desk session holding 2,000 pieces (a store
// in memory, offline) and a service that answers the library's routes at once,
// beside the same pieces in a plain React list. A view is mounted from nothing
// and timed until the frame that shows it has been painted.

/** What the page shows: nothing, one of the views, or the plain lists they are compared with. */
export type Stage = "none" | "home" | "sidebar" | "screen" | "plain" | "plain-screen" | "quick";

declare global {
  interface Window {
    libraryBench: {
      /** Opens the desk; settles once its pieces, books and account are in. */
      open(): Promise<{ pieces: number; books: number }>;
      /** Milliseconds from mounting the stage until its first frame was painted, and how many rows it shows. */
      mount(stage: Stage): Promise<{ ms: number; rows: number }>;
      /** Starts timing keystrokes in quick open (which must be mounted). */
      measureKeys(): void;
      /** Keystroke samples so far, in ms, from keydown to the painted results. */
      samples(): number[];
      /** The results on show: how many rows, and the no-match sentence. */
      results(): { rows: number; status: string };
    };
  }
}

const pieces = deskPieces();
const service = fakeRequestFunction((request) => answerLibrary(request, pieces));
// The desk store's file as the desk left it (one write of the whole desk, not one per piece).
const storeFiles = {
  [deskStoreFileName(deskRigOwner)]: JSON.stringify({
    owner: deskRigOwner,
    documents: Object.fromEntries(pieces.map((doc) => [doc.localId, doc])),
    pendingOps: {},
    meta: {},
  }),
};

/** The plain list's rows: the strings the views show, worked out before any timing. */
const plainRows = pieces
  .filter((doc) => doc.deletedAt == null)
  .map((doc) => ({
    key: doc.localId,
    href: `/desk/${doc.localId}`,
    title: doc.title,
    preview: (doc.body.split("\n").find((line) => line.trim() !== "") ?? "").slice(0, 90),
    edited: doc.editedAt.slice(0, 16).replace("T", " "),
  }));

function PlainList() {
  return (
    <ul>
      {plainRows.map((row) => (
        <li key={row.key}>
          <a href={row.href}>{row.title}</a>
          <p>{row.preview}</p>
          <p>{row.edited}</p>
        </li>
      ))}
    </ul>
  );
}

const expandedProjectIds = books.map((book) => book.id);
const sidebarProps: SidebarProps = {
  onNew: () => undefined,
  expandedProjectIds,
  setExpandedProjectIds: () => undefined,
  onDeletePiece: () => undefined,
  onDeleteBook: () => undefined,
  goneActions: { keep: async () => undefined, remove: async () => undefined },
};

/** The main screen's frame: the sidebar's slot and the page. */
function Frame({ side, page }: { side: ReactNode; page: ReactNode }) {
  return (
    <div className="app-shell main-screen">
      <aside className="sidebar-slot" style={{ width: 232 }}>
        {side}
      </aside>
      <div className="app-shell__page">{page}</div>
    </div>
  );
}

let setStage: (stage: Stage) => void = () => undefined;
let desk = { ready: false };

function Stage() {
  const [stage, set] = useState<Stage>("none");
  setStage = set;
  switch (stage) {
    case "none":
      return null;
    case "home":
      return <Frame side={null} page={<HomeView />} />;
    case "sidebar":
      return <Frame side={<Sidebar {...sidebarProps} />} page={null} />;
    case "screen":
      return <Frame side={<Sidebar {...sidebarProps} />} page={<HomeView />} />;
    case "plain":
      return <Frame side={null} page={<PlainList />} />;
    case "plain-screen":
      return <Frame side={<PlainList />} page={<PlainList />} />;
    case "quick":
      return <QuickOpen open onClose={() => undefined} />;
  }
}

function Probe() {
  const engine = useEngine();
  const projects = useAccount().capability("projects");
  const bookList = useBookList();
  desk = {
    ready:
      engine.status === "ready" && engine.documents.length === PIECES && projects === "available" && bookList.status === "ready",
  };
  return null;
}

function SignedIn({ children }: { children: ReactNode }) {
  return useAuth().status === "authed" ? children : null;
}

function afterPaint(): Promise<number> {
  return new Promise((resolve) =>
    requestAnimationFrame(() => {
      // The frame's paint follows its animation callbacks; the next task runs after it.
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve(performance.now());
      channel.port2.postMessage(null);
    }),
  );
}

async function until(test: () => boolean, what: string): Promise<void> {
  const deadline = performance.now() + 120_000;
  while (!test()) {
    if (performance.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// List items, and the sidebar's lines (it draws only those in view).
const shownRows = () => document.querySelectorAll("li, .desk-sidebar__row").length;

let keyDownAt = -1;
let measuring = false;
const keySamples: number[] = [];
window.addEventListener(
  "keydown",
  () => {
    if (measuring) keyDownAt = performance.now();
  },
  { capture: true },
);
// In the bubbling phase on the window, after the view's own handlers have run and React has
// committed the new results.
window.addEventListener("input", () => {
  if (keyDownAt < 0) return;
  const start = keyDownAt;
  keyDownAt = -1;
  void afterPaint().then((end) => keySamples.push(end - start));
});

window.libraryBench = {
  async open() {
    setHostBridgeForTests(fakeSessionHost(sessionRecord("tok-1", "7")).bridge);
    const root = document.getElementById("root")!;
    createRoot(root).render(
      <DeskRig transport={createScriptedTransport()} files={storeFiles}>
        <SignedIn>
          <AccountProvider request={service.fetchImpl} baseUrl={deskRigOwner.origin}>
            <LibraryProvider>
              <Probe />
              <Routes>
                <Route path="*" element={<Stage />} />
              </Routes>
            </LibraryProvider>
          </AccountProvider>
        </SignedIn>
      </DeskRig>,
    );
    await until(() => desk.ready, "the desk, its books and its account");
    return { pieces: pieces.length, books: books.length };
  },
  async mount(stage) {
    flushSync(() => setStage("none"));
    await afterPaint();
    await afterPaint();
    const start = performance.now();
    flushSync(() => setStage(stage));
    const end = await afterPaint();
    return { ms: end - start, rows: shownRows() };
  },
  measureKeys() {
    const field = document.querySelector<HTMLInputElement>("[role=combobox]");
    if (field === null) throw new Error("quick open is not on the page");
    field.focus();
    measuring = true;
  },
  samples: () => [...keySamples],
  results: () => ({
    rows: document.querySelectorAll("[role=option]").length,
    status: document.querySelector(".quick-open__empty")?.textContent ?? "",
  }),
};
