import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Route, Routes, useNavigate } from "react-router";
import { setHostBridgeForTests } from "../../platform/host";
import { fakeSessionHost, sessionRecord } from "../../service/session/fakeSessionHost";
import { syncedPiece } from "../../sync/deskStoreFixtures";
import { createScriptedTransport, type ScriptedTransport } from "../../sync/syncEngineTesting";
import { DeskRig } from "../deskTesting";
import { deskPath } from "../routePaths";
import { useDeskPage } from "./DeskPageProvider";
import { HomeView } from "./HomeView";
import { PieceView } from "./PieceView";
import { makeSentence, POLITE_SENTENCE_MS, routeSubject, sentenceAfter, type ScreenView } from "./screenSentence";

describe("where a sentence belongs", () => {
  it.each([
    ["/desk/p1", "piece:p1"],
    ["/project/4", "book:4"],
    ["/", ""],
    ["/trash", ""],
    ["/arc/3", ""],
  ])("%s shows %j", (path, subject) => expect(routeSubject(path)).toBe(subject));
});

describe("what ends a sentence", () => {
  const onP1: ScreenView = { subject: "piece:p1", editedAt: "2025-03-01T10:00:00.000Z" };
  const edited: ScreenView = { ...onP1, editedAt: "2025-03-01T10:00:05.000Z" };
  const onP2: ScreenView = { subject: "piece:p2", editedAt: "2025-02-01T09:00:00.000Z" };
  const home: ScreenView = { subject: "", editedAt: null };
  const trash: ScreenView = { subject: "", editedAt: null };
  const said = (options: Parameters<typeof makeSentence>[1]) => makeSentence("Kept.", options, "piece:p1", 1);

  it.each([
    ["moving to another piece", said({}), onP1, onP2, false],
    ["leaving the piece for the desk", said({}), onP1, home, false],
    ["moving between pages of no piece", makeSentence("Restored.", {}, "", 1), home, trash, true],
    ["arriving where a flow said it belongs", said({ route: deskPath("p2") }), onP1, onP2, true],
    ["editing the open piece", said({ tone: "alert" }), onP1, edited, false],
    ["editing the open piece, the shell's own notice", said({ owner: "shell" }), onP1, edited, true],
    ["an edit of the piece it was not said about", said({ route: deskPath("p2") }), onP1, edited, true],
    ["nothing changing", said({}), onP1, onP1, true],
  ])("%s", (_case, sentence, before, after, kept) => {
    expect(sentenceAfter(sentence, before, after)).toBe(kept ? sentence : null);
  });
});

describe("the screen's sentence on the status line", () => {
  let transport: ScriptedTransport;
  let page: ReturnType<typeof useDeskPage>;
  let navigate: ReturnType<typeof useNavigate>;

  function Probe() {
    page = useDeskPage();
    navigate = useNavigate();
    return null;
  }

  beforeEach(() => {
    setHostBridgeForTests(fakeSessionHost(sessionRecord("tok-1", "7")).bridge);
    transport = createScriptedTransport();
    transport.script("list", { answer: { documents: [], serverTime: "2025-03-01T10:00:00.000Z", purged: [] } });
  });

  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    setHostBridgeForTests(null);
  });

  async function renderDesk(path: string) {
    const view = render(
      <DeskRig transport={transport} docs={[syncedPiece(), syncedPiece({ localId: "p2", id: 13 })]} path={path}>
        <Probe />
        <Routes>
          <Route path="/" element={<HomeView />} />
          <Route path="/desk/:localId" element={<PieceView />} />
        </Routes>
      </DeskRig>,
    );
    await waitFor(() => expect(view.container.querySelector(".status-line")).not.toBeNull());
    return view;
  }

  const shown = () => document.querySelector(".status-line__sentence")?.textContent ?? "";

  it("lets a polite sentence go after twelve seconds and keeps an alert", async () => {
    await renderDesk("/");
    vi.useFakeTimers();
    act(() => page.say("Moved to Trash."));
    expect(shown()).toContain("Moved to Trash.");
    act(() => vi.advanceTimersByTime(POLITE_SENTENCE_MS - 100));
    expect(shown()).toContain("Moved to Trash.");
    act(() => vi.advanceTimersByTime(100));
    expect(shown()).not.toContain("Moved to Trash.");

    act(() => page.say("Could not restore it.", { tone: "alert" }));
    act(() => vi.advanceTimersByTime(POLITE_SENTENCE_MS * 3));
    expect(screen.getByRole("alert").textContent).toContain("Could not restore it.");
  });

  it("ends a sentence when the writer opens another piece, but not one a flow said for where it went", async () => {
    await renderDesk("/desk/p1");
    act(() => page.say("Your words are safe.", { tone: "alert" }));
    act(() => navigate(deskPath("p2")));
    await waitFor(() => expect(document.querySelector("[data-route=desk]")).not.toBeNull());
    await waitFor(() => expect(shown()).not.toContain("Your words are safe."));

    act(() => {
      navigate(deskPath("p1"));
      page.say("Kept as a new piece.", { tone: "alert", route: deskPath("p1") });
    });
    await waitFor(() => expect(document.querySelector<HTMLInputElement>("[data-title-field]")).not.toBeNull());
    expect(shown()).toContain("Kept as a new piece.");
  });

  it("ends a sentence about the open piece when the writer edits it, unless the shell said it", async () => {
    const { container } = await renderDesk("/desk/p1");
    const title = () => container.querySelector<HTMLInputElement>("[data-title-field]") as HTMLInputElement;
    await waitFor(() => expect(title()).not.toBeNull());

    act(() => page.say("A sign-in link arrived.", { tone: "alert", owner: "shell" }));
    fireEvent.change(title(), { target: { value: "Crossing" } });
    await waitFor(() => expect(container.querySelector("[data-editor]")?.getAttribute("data-unsent")).toBe("false"));
    expect(shown()).toContain("A sign-in link arrived.");

    act(() => page.say("Could not send it.", { tone: "alert" }));
    fireEvent.change(title(), { target: { value: "Crossing over" } });
    await waitFor(() => expect(shown()).not.toContain("Could not send it."));
  });
});
