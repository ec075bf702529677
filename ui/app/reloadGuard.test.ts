import { afterEach, describe, expect, it } from "vitest";
import { installReloadGuard, isReloadChord } from "./reloadGuard";

const chords: Array<[string, { key: string; ctrlKey?: boolean; altKey?: boolean; shiftKey?: boolean }, boolean]> = [
  ["F5", { key: "F5" }, true],
  ["Ctrl+F5", { key: "F5", ctrlKey: true }, true],
  ["Ctrl+R", { key: "R", ctrlKey: true }, true],
  ["Ctrl+r", { key: "r", ctrlKey: true }, true],
  ["Ctrl+Shift+R", { key: "R", ctrlKey: true, shiftKey: true }, true],
  ["Ctrl+Alt+R", { key: "R", ctrlKey: true, altKey: true }, false],
  ["Ctrl+Alt+r", { key: "r", ctrlKey: true, altKey: true }, false],
  ["plain R", { key: "R" }, false],
  ["plain r", { key: "r" }, false],
  ["Alt+R", { key: "r", altKey: true }, false],
  ["Ctrl+T", { key: "t", ctrlKey: true }, false],
  ["F4", { key: "F4" }, false],
];

describe("isReloadChord", () => {
  it.each(chords)("%s → %s", (_name, init, blocked) => {
    expect(isReloadChord({ ctrlKey: false, altKey: false, ...init })).toBe(blocked);
  });
});

describe("installReloadGuard", () => {
  let remove: (() => void) | null = null;
  afterEach(() => {
    remove?.();
    remove = null;
    document.body.replaceChildren();
  });

  function pressOn(target: EventTarget, init: KeyboardEventInit): KeyboardEvent {
    const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
    target.dispatchEvent(event);
    return event;
  }

  it.each(chords)("cancels the default of %s only when it reloads", (_name, init, blocked) => {
    remove = installReloadGuard(window);
    expect(pressOn(document.body, init).defaultPrevented).toBe(blocked);
  });

  it("runs before a view that stops the key from bubbling", () => {
    remove = installReloadGuard(window);
    const field = document.createElement("textarea");
    field.addEventListener("keydown", (event) => event.stopPropagation());
    document.body.append(field);
    expect(pressOn(field, { key: "r", ctrlKey: true }).defaultPrevented).toBe(true);
  });

  it("stops guarding once removed", () => {
    installReloadGuard(window)();
    expect(pressOn(document.body, { key: "F5" }).defaultPrevented).toBe(false);
  });
});
