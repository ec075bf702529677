import { describe, expect, it } from "vitest";
import { signOutAsksFirst, signOutSentences } from "./signOutTexts";

describe("signing out with something left behind", () => {
  it.each([
    [0, 0, false, []],
    [1, 0, true, ["1 edit hasn't reached Kovani yet."]],
    [3, 0, true, ["3 edits haven't reached Kovani yet."]],
    [0, 1, true, ["1 deleted-forever piece stays only on this desk."]],
    [2, 4, true, ["2 edits haven't reached Kovani yet.", "4 deleted-forever pieces stay only on this desk."]],
  ])("%s waiting and %s deleted forever: asks first %s, saying %j", (waiting, gone, asks, sentences) => {
    expect(signOutAsksFirst(waiting, gone)).toBe(asks);
    expect(signOutSentences(waiting, gone)).toEqual(sentences);
  });
});
