import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { documentOfText, type ConflictRecord, type DocumentJson, type StoredDocument } from "../../sync";
import { conflictRecord, syncedPiece } from "../../sync/deskStoreFixtures";
import { serverRecord } from "../../sync/syncEngineTesting";
import { KeepRefusedError } from "./conflictActions";
import { ConflictPanel, type ConflictPanelProps } from "./ConflictPanel";

afterEach(cleanup);

const detectedAt = "2025-03-01T10:00:00.000Z";
const fiveMinutesLater = () => new Date("2025-03-01T10:05:00.000Z");

/** A poem in conflict: the device holds "my ferry" (still equal to `mine`), the service "their ferry". */
function conflictedPiece(
  options: { text?: string; title?: string; conflict?: Partial<ConflictRecord>; editedAt?: string } = {},
): StoredDocument {
  const text = options.text ?? "my ferry";
  const title = options.title ?? "Night Ferry";
  return syncedPiece({
    syncState: "conflict",
    contentJson: documentOfText(text),
    title,
    editedAt: options.editedAt ?? detectedAt,
    conflict: {
      ...conflictRecord,
      server: serverRecord({ updatedAt: detectedAt }),
      mine: { contentJson: documentOfText(text), title, editedAt: detectedAt },
      ...options.conflict,
    },
  });
}

function renderPanel(props: Partial<ConflictPanelProps> = {}) {
  const piece = props.piece ?? conflictedPiece();
  const base: ConflictPanelProps = {
    piece,
    textOnScreen: piece.contentJson,
    limit: 20_000,
    editorTrimming: false,
    keepMine: vi.fn(async () => undefined),
    takeTheirs: vi.fn(async () => undefined),
    platform: "windows",
    now: fiveMinutesLater,
    ...props,
  };
  const view = render(<ConflictPanel {...base} />);
  return {
    ...view,
    props: base,
    update: (changes: Partial<ConflictPanelProps>) => view.rerender(<ConflictPanel {...{ ...base, ...changes }} />),
  };
}

const panel = () => screen.getByRole("region", { name: "Two versions of this piece" });
const keepButton = () => screen.getByRole<HTMLButtonElement>("button", { name: "Keep this version" });
const useOtherButton = () => screen.getByRole<HTMLButtonElement>("button", { name: "Use the other version" });
const paragraphs = () => Array.from(panel().querySelectorAll("p"), (p) => p.textContent);
const cardOrder = () => Array.from(panel().querySelectorAll<HTMLElement>("[data-side]"), (card) => card.dataset.side);
const note = () => screen.queryByRole("alert")?.textContent ?? null;

/** A poem of 20,500 characters: 499 lines of 40, one of 41, and 499 line feeds. */
const longPoem = (): DocumentJson => documentOfText([...Array<string>(499).fill("x".repeat(40)), "x".repeat(41)].join("\n"));

/** Lets a rejected or resolved choice settle into the panel's state. */
async function settle() {
  await act(async () => {
    await Promise.resolve();
  });
}

describe("the choice offered", () => {
  it("offers both versions when both are preserved and unchanged", () => {
    renderPanel();
    expect(screen.getByRole("heading", { name: "This piece changed on another device" })).toBeTruthy();
    expect(keepButton().disabled).toBe(false);
    expect(useOtherButton().disabled).toBe(false);
    expect(paragraphs()).toContain("Both versions are safe. Choose which one to keep writing in.");
    expect(paragraphs()).not.toContain("The writing on this PC isn't saved anywhere else yet, so it can only be kept.");
    expect(paragraphs().at(-1)).toBe("The version you don't keep is saved in your history.");
  });

  it("offers only keeping when the writer typed after the conflict arrived", () => {
    const piece = conflictedPiece();
    renderPanel({ piece, textOnScreen: documentOfText("my ferry, and the gulls") });
    expect(keepButton().disabled).toBe(false);
    expect(useOtherButton().disabled).toBe(true);
    expect(paragraphs()).toContain("The other version is safe. This one is only on this PC, so it's the one you can keep.");
    expect(paragraphs()).toContain("The writing on this PC isn't saved anywhere else yet, so it can only be kept.");
  });

  it("offers only keeping when the service has no copy of the device's version", () => {
    renderPanel({ piece: conflictedPiece({ conflict: { preserved: false } }), platform: "macos" });
    expect(useOtherButton().disabled).toBe(true);
    expect(paragraphs()).toContain("The writing on this Mac isn't saved anywhere else yet, so it can only be kept.");
  });

  it("offers neither while a 20,500-character poem is over its limit, and says how much to cut", () => {
    const text = longPoem();
    const piece = syncedPiece({ ...conflictedPiece(), contentJson: text });
    renderPanel({ piece, textOnScreen: text });
    expect(keepButton().disabled).toBe(true);
    expect(useOtherButton().disabled).toBe(true);
    expect(paragraphs()).toContain(
      "Cut 500 characters to keep it. This version is 20,500 characters, and this piece's limit is 20,000.",
    );
    expect(paragraphs()).toContain("The other version is safe. This one is only on this PC, and it's too long to keep.");
    expect(paragraphs()).toContain(
      "The writing on this PC isn't saved anywhere else yet, so the other version can't replace it.",
    );
    // The footer keeps the Part's order: keep, the cut sentence, use the other, why not, history.
    const footer = Array.from(panel().querySelectorAll("button, p"), (node) => node.textContent).slice(-5);
    expect(footer[0]).toBe("Keep this version");
    expect(footer[1]).toMatch(/^Cut 500 characters/);
    expect(footer[2]).toBe("Use the other version");
    expect(footer[3]).toMatch(/can't replace it\.$/);
    expect(footer[4]).toBe("The version you don't keep is saved in your history.");
  });

  it("while the editor trims, asks the writer to shorten the text even once it fits", () => {
    renderPanel({ editorTrimming: true });
    expect(keepButton().disabled).toBe(true);
    expect(useOtherButton().disabled).toBe(true);
    expect(paragraphs()).toContain(
      "Shorten this version in the editor until it's within the limit. Anything you cut isn't kept. Copy what you want to hold on to first.",
    );
    expect(paragraphs().some((text) => text?.startsWith("Cut "))).toBe(false);
  });

  it("shows nothing for a piece without a conflict record", () => {
    const { container } = renderPanel({ piece: { ...conflictedPiece(), conflict: null } });
    expect(container.innerHTML).toBe("");
  });
});

describe("the two versions", () => {
  it("shows theirs first, marked newer, when it was edited at the same moment as mine", () => {
    renderPanel();
    expect(cardOrder()).toEqual(["theirs", "mine"]);
    const theirs = screen.getByRole("article", { name: "On another device" });
    expect(within(theirs).getByText("On another device · 5 min ago")).toBeTruthy();
    expect(within(theirs).getByText("Newer")).toBeTruthy();
    const mine = screen.getByRole("article", { name: "On this PC" });
    expect(within(mine).getByText("On this PC · 5 min ago")).toBeTruthy();
    expect(within(mine).queryByText("Newer")).toBeNull();
  });

  it("shows mine first, and no tag, when mine is newer", () => {
    const piece = conflictedPiece({
      editedAt: "2025-03-01T10:04:30.000Z",
      conflict: { server: serverRecord({ updatedAt: "2025-03-01T09:00:00.000Z" }) },
    });
    renderPanel({ piece, platform: "other" });
    expect(cardOrder()).toEqual(["mine", "theirs"]);
    expect(screen.queryByText("Newer")).toBeNull();
    expect(screen.getByText("On this computer · just now")).toBeTruthy();
    expect(screen.getByText("On another device · 1 hour ago")).toBeTruthy();
  });

  it("names each version's title when the titles differ, an empty service title as Untitled draft", () => {
    renderPanel({ piece: conflictedPiece({ conflict: { server: serverRecord({ title: "" }) } }) });
    expect(within(screen.getByRole("article", { name: "On another device" })).getByText("Untitled draft")).toBeTruthy();
    expect(within(screen.getByRole("article", { name: "On this PC" })).getByText("Night Ferry")).toBeTruthy();
  });

  it("shows no titles when they agree", () => {
    renderPanel();
    expect(screen.queryByText("Night Ferry")).toBeNull();
  });

  it("marks the changed lines for the eye and for screen readers, and keeps empty lines visible", () => {
    const piece = conflictedPiece({ text: "the ferry\n\nmy gulls" });
    const withTheirs = { ...piece, conflict: { ...piece.conflict!, server: serverRecord({ text: "the ferry\n\ntheir gulls" }) } };
    renderPanel({ piece: withTheirs });
    const mine = screen.getByRole("article", { name: "On this PC" });
    const rows = Array.from(mine.querySelectorAll("li"));
    expect(rows.map((row) => row.textContent)).toEqual(["the ferry", "\u00a0", "Changed: my gulls"]);
    expect(rows.map((row) => row.classList.contains("conflict-panel__line--changed"))).toEqual([false, false, true]);
    expect(rows[2]?.querySelector(".visually-hidden")?.textContent).toBe("Changed: ");
  });

  it("shows (empty) for an empty version", () => {
    const piece = conflictedPiece();
    renderPanel({ piece: { ...piece, conflict: { ...piece.conflict!, server: serverRecord({ text: "" }) } } });
    const theirs = screen.getByRole("article", { name: "On another device" });
    expect(within(theirs).getByText("(empty)")).toBeTruthy();
    expect(theirs.querySelector("li")).toBeNull();
  });

  it("shows the first 8 lines, and all of them on Show all", () => {
    const text = Array.from({ length: 12 }, (_, i) => `line ${i + 1}`).join("\n");
    renderPanel({ piece: conflictedPiece({ text }) });
    const mine = screen.getByRole("article", { name: "On this PC" });
    expect(mine.querySelectorAll("li")).toHaveLength(8);
    expect(within(screen.getByRole("article", { name: "On another device" })).queryByRole("button")).toBeNull();
    fireEvent.click(within(mine).getByRole("button", { name: "Show all" }));
    expect(mine.querySelectorAll("li")).toHaveLength(12);
    expect(within(mine).queryByRole("button", { name: "Show all" })).toBeNull();
  });
});

describe("a choice", () => {
  it.each([
    { name: "keep mine", button: keepButton, other: useOtherButton, action: "keepMine" as const },
    { name: "use the other version", button: useOtherButton, other: keepButton, action: "takeTheirs" as const },
  ])("$name runs once, with a busy mark inside its button, and both buttons wait", async ({ button, other, action }) => {
    let finish: () => void = () => undefined;
    const running = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    const { props } = renderPanel({ [action]: running });
    fireEvent.click(button());
    fireEvent.click(button());
    expect(running).toHaveBeenCalledTimes(1);
    expect(button().getAttribute("aria-busy")).toBe("true");
    expect(button().querySelector(".conflict-panel__busy")).not.toBeNull();
    expect(other().getAttribute("aria-busy")).toBeNull();
    expect(button().disabled).toBe(true);
    expect(other().disabled).toBe(true);
    const otherAction = action === "keepMine" ? props.takeTheirs : props.keepMine;
    expect(otherAction).not.toHaveBeenCalled();

    await act(async () => finish());
    expect(button().getAttribute("aria-busy")).toBeNull();
    expect(button().disabled).toBe(false);
    expect(note()).toBeNull();
  });

  it.each([
    {
      name: "a refusal as too long",
      failure: new KeepRefusedError("too_long", 8),
      trimmedFirst: false,
      text: "It's still longer than 20,000 characters, so it can't be kept yet. Shorten it further, then try again.",
    },
    {
      name: "an unsaved hand-over after trimming",
      failure: new KeepRefusedError("not_saved"),
      trimmedFirst: true,
      text: "The shortened version couldn't be saved on this PC, so it hasn't been kept yet. Try again.",
    },
    {
      name: "an unsaved hand-over without trimming",
      failure: new KeepRefusedError("not_saved"),
      trimmedFirst: false,
      text: "Couldn't finish just now — your writing is safe on this PC; try again shortly.",
    },
    {
      name: "any other failure",
      failure: new Error("keep_unavailable"),
      trimmedFirst: true,
      text: "Couldn't finish just now — your writing is safe on this PC; try again shortly.",
    },
  ])("a failed keep after $name shows its note", async ({ failure, trimmedFirst, text }) => {
    const keepMine = vi.fn(async () => {
      throw failure;
    });
    const { update } = renderPanel({ keepMine, editorTrimming: trimmedFirst });
    // Once trimming is over the button is enabled again; the panel remembers it was trimming.
    if (trimmedFirst) update({ editorTrimming: false });
    fireEvent.click(keepButton());
    await settle();
    expect(note()).toBe(text);
    expect(keepButton().disabled).toBe(false);
  });

  it("remembers trimming that started and ended while the panel was shown", async () => {
    const keepMine = vi.fn(async () => {
      throw new KeepRefusedError("not_saved");
    });
    const { update } = renderPanel({ keepMine });
    update({ editorTrimming: true });
    update({ editorTrimming: false });
    fireEvent.click(keepButton());
    await settle();
    expect(note()).toBe("The shortened version couldn't be saved on this PC, so it hasn't been kept yet. Try again.");
  });

  it("a failed use of the other version shows the temporary note", async () => {
    const keepTheirs = vi.fn(async () => {
      throw new Error("writing-core: store_io");
    });
    renderPanel({ takeTheirs: keepTheirs, platform: "macos" });
    fireEvent.click(useOtherButton());
    await settle();
    expect(note()).toBe("Couldn't finish just now — your writing is safe on this Mac; try again shortly.");
  });

  it("clears the note when the next choice starts", async () => {
    let calls = 0;
    const keepMine = vi.fn(() => (++calls === 1 ? Promise.reject(new Error("offline")) : new Promise<void>(() => undefined)));
    renderPanel({ keepMine });
    fireEvent.click(keepButton());
    await settle();
    expect(note()).not.toBeNull();
    fireEvent.click(keepButton());
    expect(note()).toBeNull();
  });
});

describe("another piece in the same panel", () => {
  it("starts afresh, and a choice made for the first piece leaves no note on the second", async () => {
    let fail: (reason: Error) => void = () => undefined;
    const keepMine = vi.fn(() => new Promise<void>((_, reject) => (fail = reject)));
    const { update } = renderPanel({ keepMine });
    fireEvent.click(keepButton());
    expect(keepButton().getAttribute("aria-busy")).toBe("true");

    const second = { ...conflictedPiece(), localId: "p2" };
    update({ piece: second, textOnScreen: second.contentJson });
    expect(keepButton().getAttribute("aria-busy")).toBeNull();
    expect(keepButton().disabled).toBe(false);
    await act(async () => fail(new Error("offline")));
    expect(note()).toBeNull();
  });
});

describe("notes and typing", () => {
  it("clears a not_saved note when the device's text changes, not when it is only drawn again", async () => {
    const keepMine = vi.fn(async () => {
      throw new KeepRefusedError("not_saved");
    });
    const { update, props } = renderPanel({ keepMine, editorTrimming: true });
    update({ editorTrimming: false });
    fireEvent.click(keepButton());
    await settle();
    expect(note()).toMatch(/^The shortened version couldn't be saved/);

    update({ editorTrimming: false, textOnScreen: structuredClone(props.textOnScreen) });
    expect(note()).toMatch(/^The shortened version couldn't be saved/);
    update({ editorTrimming: false, textOnScreen: documentOfText("my ferr") });
    expect(note()).toBeNull();
  });

  it("keeps a too_long note while the length is the one refused, and clears it once it differs", async () => {
    // Measured on the stored text: the same 8 characters as on screen.
    const keepMine = vi.fn(async () => {
      throw new KeepRefusedError("too_long", 8);
    });
    const { update } = renderPanel({ keepMine });
    fireEvent.click(keepButton());
    await settle();
    expect(note()).toMatch(/^It's still longer than 20,000 characters/);

    update({ textOnScreen: documentOfText("my ferrY") });
    expect(note()).toMatch(/^It's still longer than 20,000 characters/);
    update({ textOnScreen: documentOfText("my ferr") });
    expect(note()).toBeNull();
  });

  it("measures a too_long refusal of the hand-over on the text on screen", async () => {
    const keepMine = vi.fn(async () => {
      throw new KeepRefusedError("too_long");
    });
    const { update } = renderPanel({ keepMine });
    fireEvent.click(keepButton());
    await settle();
    update({ textOnScreen: documentOfText("MY FERRY") });
    expect(note()).not.toBeNull();
    update({ textOnScreen: documentOfText("my ferry!") });
    expect(note()).toBeNull();
  });

  it("keeps a temporary note while the writer types", async () => {
    const keepMine = vi.fn(async () => {
      throw new Error("offline");
    });
    const { update } = renderPanel({ keepMine });
    fireEvent.click(keepButton());
    await settle();
    update({ textOnScreen: documentOfText("my ferry, again") });
    expect(note()).toMatch(/^Couldn't finish just now/);
  });
});
