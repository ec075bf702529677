import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { documentOfText } from "../../sync";
import { storedDocument, syncedPiece } from "../../sync/deskStoreFixtures";
import { StatusLine, type StatusLineProps } from "./StatusLine";

const now = () => new Date(2025, 2, 1, 18, 0);

const lineIn = (props: StatusLineProps) => (
  <div className="app-shell">
    <StatusLine now={now} {...props} />
  </div>
);

function renderLine(props: StatusLineProps) {
  const view = render(lineIn(props));
  const line = () => view.container.querySelector<HTMLElement>(".status-line")!;
  const text = (selector: string) => view.container.querySelector(selector)?.textContent ?? null;
  return { ...view, line, text, rerenderLine: (next: StatusLineProps) => view.rerender(lineIn(next)) };
}

afterEach(cleanup);

describe("what the line says", () => {
  it.each<[string, StatusLineProps, Record<string, string | null>]>([
    [
      "offline with a new piece",
      { piece: storedDocument("n1"), online: false, waiting: 1 },
      {
        ".chip": "Unsent",
        ".status-line__sync": "Saved here — will send when you are online",
        ".status-line__waiting": "1 waiting to send",
        ".status-line__limit": null,
      },
    ],
    [
      "a failed write on a synced piece",
      { piece: syncedPiece(), saveFailed: true },
      { ".chip": "Not sent", ".status-line__sync": "Not saved on this device", ".status-line__waiting": null },
    ],
    [
      "a gone piece with nothing unsent",
      { piece: syncedPiece({ serverGoneAt: "2025-03-01T09:00:00Z" }) },
      { ".chip": "Deleted forever", ".status-line__sync": "Deleted forever from Kovani — this copy is only on this desk" },
    ],
    [
      "a poem of exactly 20,000 characters",
      { piece: syncedPiece(), text: documentOfText("a".repeat(20_000)) },
      {
        ".chip": "Synced",
        ".status-line__limit": "Limit reached (20,000 characters)",
        ".status-line__capacity": "20,000 / 20,000",
        ".status-line__words": "1 word",
      },
    ],
    [
      "a screen without a piece",
      { online: false, sentence: { text: "Restored.", tone: "polite" } },
      { ".chip": null, ".status-line__sync": null, ".status-line__words": null, ".status-line__sentence": "Restored." },
    ],
  ])("%s", (_, props, expected) => {
    const { text } = renderLine(props);
    for (const [selector, shown] of Object.entries(expected)) expect([selector, text(selector)]).toEqual([selector, shown]);
  });

  it("gives the chip its state class and its label as tooltip", () => {
    const { container } = renderLine({ piece: syncedPiece({ syncState: "conflict" }) });
    const chip = container.querySelector(".chip")!;
    expect(chip.className).toBe("chip chip--conflict");
    expect(chip.getAttribute("title")).toBe("Two versions");
  });

  it("lays the items out in their fixed order", () => {
    const { line } = renderLine({
      piece: syncedPiece({ updatedAt: "2025-03-01T09:00:00Z" }),
      waiting: 2,
      overLimit: true,
      sentence: { text: "Saved.", tone: "polite" },
      dock: <button type="button">Note</button>,
      book: { pieces: 4, editedAt: "2025-03-01T09:00:00Z" },
      craft: { kind: "poem", gutterOn: true, served: true, formName: "Haiku", syllables: 17, overCap: false },
      credits: { balance: "5 credits", refreshes: "Refreshes 3 Jun" },
    });
    const order = Array.from(line().children, (child) => child.className.split(" ")[0]);
    expect(order).toEqual([
      "chip",
      "status-line__sync",
      "status-line__spacer",
      "status-line__dock",
      "status-line__sentence",
      "status-line__warning",
      "status-line__warning",
      "status-line__pieces",
      "status-line__form",
      "status-line__syllables",
      "status-line__words",
      "status-line__capacity",
      "status-line__credits",
      "status-line__credit-refresh",
      "status-line__edited",
    ]);
    expect(line().querySelector(".status-line__limit + .status-line__waiting")).not.toBeNull();
  });
});

describe("the sentence", () => {
  it.each<[string, StatusLineProps["sentence"], { role: string | null; live: string | null; classes: string[] }]>([
    ["polite", { text: "Goal saved.", tone: "polite" }, { role: null, live: "polite", classes: [] }],
    [
      "an alert",
      { text: "That version could not be pinned.", tone: "alert" },
      { role: "alert", live: null, classes: ["status-line__sentence--alert"] },
    ],
    [
      "spoken only",
      { text: "Deleted forever from Kovani.", tone: "polite", spokenOnly: true },
      { role: null, live: "polite", classes: ["visually-hidden"] },
    ],
    [
      "an alert spoken only",
      { text: "Nope.", tone: "alert", spokenOnly: true },
      { role: "alert", live: null, classes: ["status-line__sentence--alert", "visually-hidden"] },
    ],
  ])("%s", (_, sentence, expected) => {
    const { container } = renderLine({ sentence });
    const output = container.querySelector("output")!;
    expect(output.textContent).toBe(sentence?.text);
    expect(output.getAttribute("role")).toBe(expected.role);
    expect(output.getAttribute("aria-live")).toBe(expected.live);
    const modifiers = Array.from(output.classList).filter((name) => name !== "status-line__sentence");
    expect(modifiers).toEqual(expected.classes);
  });

  it("keeps an empty polite region in place before any sentence, so the first one is read", () => {
    const { container, rerenderLine } = renderLine({});
    const region = container.querySelector("output")!;
    expect(region.getAttribute("aria-live")).toBe("polite");
    rerenderLine({ sentence: { text: "Goal saved.", tone: "polite" } });
    expect(container.querySelector("output")).toBe(region);
    expect(region.textContent).toBe("Goal saved.");
  });
});

// A line whose every non-empty item is 100px wide: a line of width W fits
// floor(W / 100) items, and a two-line line never overflows.
describe("shedding", () => {
  let width = 1000;
  let twoLineHeight = 58;
  const observers: Array<() => void> = [];
  const isLine = (element: HTMLElement) => element.classList.contains("status-line");
  const itemsIn = (line: HTMLElement) =>
    Array.from(line.children).filter((child) => child.textContent !== "" && !child.classList.contains("visually-hidden"));
  const stubbed = ["scrollWidth", "clientWidth", "offsetWidth", "getBoundingClientRect"] as const;

  beforeEach(() => {
    width = 1000;
    observers.length = 0;
    Object.defineProperty(HTMLElement.prototype, "scrollWidth", {
      configurable: true,
      get(this: HTMLElement) {
        if (!isLine(this)) return 0;
        return this.classList.contains("status-line--two-line") ? width : itemsIn(this).length * 100;
      },
    });
    for (const name of ["clientWidth", "offsetWidth"]) {
      Object.defineProperty(HTMLElement.prototype, name, {
        configurable: true,
        get(this: HTMLElement) {
          return isLine(this) ? width : 0;
        },
      });
    }
    Object.defineProperty(HTMLElement.prototype, "getBoundingClientRect", {
      configurable: true,
      value(this: HTMLElement) {
        const height = this.classList.contains("status-line--two-line") ? twoLineHeight : 36;
        return { x: 0, y: 0, top: 0, left: 0, right: width, bottom: height, width, height, toJSON: () => ({}) } as DOMRect;
      },
    });
    globalThis.ResizeObserver = class {
      constructor(private readonly callback: ResizeObserverCallback) {}
      observe() {
        observers.push(() => this.callback([], this as unknown as ResizeObserver));
      }
      unobserve() {}
      disconnect() {}
    } as unknown as typeof ResizeObserver;
  });

  afterEach(() => {
    for (const name of stubbed) Reflect.deleteProperty(HTMLElement.prototype, name);
    Reflect.deleteProperty(globalThis, "ResizeObserver");
  });

  // Nine items: chip, sync sentence, form, syllables, words, capacity, credits, refresh date, edited time.
  const fullPoem: StatusLineProps = {
    piece: syncedPiece({ updatedAt: "2025-03-01T09:00:00Z" }),
    craft: { kind: "poem", gutterOn: true, served: true, formName: "Villanelle", syllables: 190, overCap: false },
    credits: { balance: "40 credits", refreshes: "Refreshes 3 Jun" },
  };
  const shownItems = (line: HTMLElement) =>
    itemsIn(line).map((child) => child.className.split(" ")[0]?.replace("status-line__", ""));
  const all = ["chip", "sync", "form", "syllables", "words", "capacity", "credits", "credit-refresh", "edited"];
  const without = (...gone: string[]) => all.filter((item) => !gone.includes(item));

  it.each<[number, number, string[], boolean]>([
    [1000, 0, all, false],
    [850, 3, without("form"), false],
    [750, 4, without("form", "syllables", "capacity"), false],
    [550, 5, without("form", "syllables", "capacity", "credit-refresh"), false],
    [450, 6, without("form", "syllables", "capacity", "credit-refresh", "words"), false],
    [350, 7, ["chip", "credits", "edited"], true],
    [250, 7, ["chip", "credits", "edited"], true],
  ])("at %ipx it settles at level %i", (lineWidth, level, shown, squeezed) => {
    width = lineWidth;
    const { line } = renderLine(fullPoem);
    expect(line().dataset.shedLevel).toBe(String(level));
    expect(shownItems(line())).toEqual(shown);
    expect(line().classList.contains("status-line--squeezed")).toBe(squeezed);
    // Without a warning the line never grows a second row.
    expect(line().classList.contains("status-line--two-line")).toBe(false);
    expect(line().parentElement!.style.getPropertyValue("--status-line-height")).toBe("36px");
  });

  it("grows to two lines when a warning still has no room after the squeeze, and tells the shell its height", () => {
    width = 250;
    twoLineHeight = 58;
    const { line } = renderLine({ ...fullPoem, waiting: 2 });
    expect(line().dataset.shedLevel).toBe("7");
    expect(line().classList.contains("status-line--two-line")).toBe(true);
    expect(line().querySelector(".status-line__spacer")).toBeNull();
    expect(line().parentElement!.style.getPropertyValue("--status-line-height")).toBe("58px");
  });

  it("starts shedding again when a warning goes", () => {
    width = 850;
    const { line, rerenderLine } = renderLine({ ...fullPoem, waiting: 1 });
    // Ten items: the waiting warning pushes the line to level 4.
    expect(line().dataset.shedLevel).toBe("4");
    expect(shownItems(line())).not.toContain("capacity");

    rerenderLine({ ...fullPoem, waiting: 0 });
    expect(line().dataset.shedLevel).toBe("3");
    expect(shownItems(line())).toContain("capacity");
  });

  it("starts shedding again when the docked button goes", () => {
    width = 850;
    const { line, rerenderLine } = renderLine({ ...fullPoem, dock: <button type="button">Note</button> });
    expect(line().dataset.shedLevel).toBe("4");

    rerenderLine(fullPoem);
    expect(line().dataset.shedLevel).toBe("3");
    expect(shownItems(line())).toContain("capacity");
  });

  it("starts again from nothing hidden when the line's width changes", () => {
    width = 450;
    const { line } = renderLine(fullPoem);
    expect(line().dataset.shedLevel).toBe("6");

    width = 1000;
    act(() => observers.forEach((notify) => notify()));
    expect(line().dataset.shedLevel).toBe("0");
    expect(shownItems(line())).toEqual(all);

    width = 550;
    act(() => observers.forEach((notify) => notify()));
    expect(line().dataset.shedLevel).toBe("5");
  });

  it("measures again when the fonts finish loading", () => {
    const fonts = new EventTarget();
    Object.defineProperty(document, "fonts", { configurable: true, value: fonts });
    try {
      const { line } = renderLine(fullPoem);
      expect(line().dataset.shedLevel).toBe("0");
      // The real face is wider than the fallback it replaces.
      width = 550;
      act(() => void fonts.dispatchEvent(new Event("loadingdone")));
      expect(line().dataset.shedLevel).toBe("5");
    } finally {
      Reflect.deleteProperty(document, "fonts");
    }
  });

  it("leaves two-line mode when a wider line is measured", () => {
    width = 250;
    const { line } = renderLine({ ...fullPoem, waiting: 2 });
    expect(line().classList.contains("status-line--two-line")).toBe(true);

    width = 2000;
    act(() => observers.forEach((notify) => notify()));
    expect(line().classList.contains("status-line--two-line")).toBe(false);
    expect(line().dataset.shedLevel).toBe("0");
    expect(line().parentElement!.style.getPropertyValue("--status-line-height")).toBe("36px");
  });

  it("removes its height from the app shell when it goes", () => {
    const { container, unmount } = renderLine(fullPoem);
    const shell = container.querySelector<HTMLElement>(".app-shell")!;
    expect(shell.style.getPropertyValue("--status-line-height")).toBe("36px");
    unmount();
    expect(shell.style.getPropertyValue("--status-line-height")).toBe("");
  });
});
