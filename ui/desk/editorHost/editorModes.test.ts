import { describe, expect, it } from "vitest";
import { documentOfText } from "../../sync";
import { editorModes, intakeDecision } from "./editorModes";

describe("editor modes", () => {
  it.each([
    {
      name: "a plain piece",
      supported: true,
      conflicted: false,
      screen: 10,
      stored: 10,
      want: { readOnlyTitle: false, trimming: false, editable: true },
    },
    {
      name: "a conflict within the limit",
      supported: true,
      conflicted: true,
      screen: 10,
      stored: 10,
      want: { readOnlyTitle: true, trimming: false, editable: false },
    },
    {
      name: "a conflict over the limit on screen",
      supported: true,
      conflicted: true,
      screen: 30,
      stored: 10,
      want: { readOnlyTitle: true, trimming: true, editable: true },
    },
    {
      name: "a conflict over the limit in store",
      supported: true,
      conflicted: true,
      screen: 10,
      stored: 30,
      want: { readOnlyTitle: true, trimming: true, editable: true },
    },
    {
      name: "an unsupported piece",
      supported: false,
      conflicted: false,
      screen: 10,
      stored: 10,
      want: { readOnlyTitle: true, trimming: false, editable: false },
    },
    {
      name: "an unsupported piece in conflict over the limit",
      supported: false,
      conflicted: true,
      screen: 30,
      stored: 30,
      want: { readOnlyTitle: true, trimming: false, editable: false },
    },
    {
      name: "over the limit without a conflict",
      supported: true,
      conflicted: false,
      screen: 30,
      stored: 30,
      want: { readOnlyTitle: false, trimming: false, editable: true },
    },
  ])("$name", ({ supported, conflicted, screen, stored, want }) => {
    expect(editorModes({ supported, conflicted, screenCount: screen, storedCount: stored, limit: 20 })).toEqual(want);
  });
});

describe("taking in a stored version", () => {
  const a = documentOfText("a");
  const b = documentOfText("b");
  const c = documentOfText("c");
  it.each([
    { name: "keystrokes not yet written win", holding: true, stored: b, knownStore: a, onScreen: c, want: "holding-keystrokes" },
    {
      name: "the version the screen already took in",
      holding: false,
      stored: a,
      knownStore: a,
      onScreen: c,
      want: "already-known",
    },
    { name: "the writer's own text coming back", holding: false, stored: c, knownStore: a, onScreen: c, want: "own-echo" },
    { name: "a new text from elsewhere", holding: false, stored: b, knownStore: a, onScreen: c, want: "adopt" },
  ])("$name → $want", ({ holding, stored, knownStore, onScreen, want }) => {
    expect(intakeDecision({ holding, stored, knownStore, onScreen })).toBe(want);
  });
});
