import { describe, expect, it } from "vitest";
import { createCommandBus } from "../../desk/commands";
import { runShortcut, shortcutCommand, type ShortcutKey } from "./shortcuts";

const key = (over: Partial<ShortcutKey>): ShortcutKey => ({
  key: "",
  code: "",
  ctrlKey: false,
  metaKey: false,
  shiftKey: false,
  altKey: false,
  defaultPrevented: false,
  ...over,
});

describe("shortcut matching", () => {
  it.each([
    { name: "Ctrl+S", event: key({ key: "s", ctrlKey: true }), command: "save-now" },
    { name: "Meta+S", event: key({ key: "s", metaKey: true }), command: "save-now" },
    {
      name: "Ctrl+Shift+N (the key reads upper case)",
      event: key({ key: "N", ctrlKey: true, shiftKey: true }),
      command: "new-project",
    },
    { name: "Ctrl+N", event: key({ key: "n", ctrlKey: true }), command: "new" },
    { name: "Ctrl+Shift+H", event: key({ key: "H", ctrlKey: true, shiftKey: true }), command: "versions" },
    { name: "Ctrl+H without Shift", event: key({ key: "h", ctrlKey: true }), command: null },
    { name: "Ctrl+backslash", event: key({ key: "\\", ctrlKey: true }), command: "toggle-sidebar" },
    { name: "Ctrl+3", event: key({ key: "3", ctrlKey: true }), command: "inspector-craft" },
    { name: "Ctrl+Alt+N", event: key({ key: "ñ", code: "KeyN", ctrlKey: true, altKey: true }), command: null },
    { name: "S alone", event: key({ key: "s" }), command: null },
    { name: "an already cancelled key", event: key({ key: "s", ctrlKey: true, defaultPrevented: true }), command: null },
    { name: "Ctrl+B (the editor's, not a shortcut)", event: key({ key: "b", ctrlKey: true }), command: null },
  ])("$name → $command", ({ event, command }) => {
    expect(shortcutCommand(event)).toBe(command);
  });
});

describe("running a shortcut", () => {
  const keyDown = (init: KeyboardEventInit) => new KeyboardEvent("keydown", { cancelable: true, ...init });

  it("runs a handled command and cancels the key's default", () => {
    const bus = createCommandBus();
    let saved = 0;
    bus.register({ "save-now": () => void saved++ });
    const event = keyDown({ key: "s", ctrlKey: true });
    expect(runShortcut(event, bus)).toBe(true);
    expect(event.defaultPrevented).toBe(true);
    expect(saved).toBe(1);
  });

  it("leaves a key without a handler alone", () => {
    const event = keyDown({ key: "k", ctrlKey: true });
    expect(runShortcut(event, createCommandBus())).toBe(false);
    expect(event.defaultPrevented).toBe(false);
  });
});
