import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { documentOfText, type DocumentJson } from "../../sync";
import { HandOverFailedError } from "../gone/handOver";
import { createHandOver, type HandOverCommit, type HandOverOptions, type HandOverRefusal } from "./handOver";

const doc = (text: string): DocumentJson => documentOfText(text);

function rig(over: Partial<HandOverOptions> = {}) {
  const commits: HandOverCommit[] = [];
  const refusals: HandOverRefusal[] = [];
  let answer: () => Promise<boolean> = () => Promise.resolve(true);
  const handOver = createHandOver({
    localId: "piece",
    limit: 20,
    title: "",
    contentJson: doc(""),
    commit: (commit) => {
      commits.push(commit);
      return answer();
    },
    onRefused: (reason) => refusals.push(reason),
    ...over,
  });
  return {
    handOver,
    commits,
    refusals,
    answerWith: (next: () => Promise<boolean>) => (answer = next),
    texts: () => commits.map((commit) => commit.contentJson),
  };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("hand-over pacing", () => {
  it("commits 400 ms after the last keystroke", async () => {
    const { handOver, commits } = rig();
    handOver.typedBody(doc("a"));
    await vi.advanceTimersByTimeAsync(300);
    handOver.typedBody(doc("ab"));
    await vi.advanceTimersByTimeAsync(399);
    expect(commits).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(commits.map((commit) => commit.contentJson)).toEqual([doc("ab")]);
    expect(handOver.pending()).toBe(false);
  });

  it("commits at least every 2 s while typing never pauses", async () => {
    const { handOver, commits } = rig({ limit: 1000 });
    let text = "";
    for (let ms = 0; ms < 5000; ms += 100) {
      text += "x";
      handOver.typedBody(doc(text));
      await vi.advanceTimersByTimeAsync(100);
    }
    // Commits at 2 s and 4 s of typing, each with what was typed by then.
    expect(commits.map((commit) => commit.contentJson)).toEqual([doc("x".repeat(20)), doc("x".repeat(40))]);
  });

  it("reads a typed document given as a function only when it commits, once", async () => {
    const { handOver, commits } = rig();
    let reads = 0;
    for (const text of ["a", "ab", "abc"]) {
      handOver.typedBody(() => {
        reads++;
        return doc(text);
      });
    }
    expect(reads).toBe(0);
    await vi.advanceTimersByTimeAsync(400);
    expect(reads).toBe(1);
    expect(commits.map((commit) => commit.contentJson)).toEqual([doc("abc")]);
  });

  it("sends title and text together", async () => {
    const { handOver, commits } = rig();
    handOver.typedTitle("Spring");
    handOver.typedBody(doc("rain"));
    await vi.advanceTimersByTimeAsync(400);
    expect(commits).toEqual([{ localId: "piece", title: "Spring", contentJson: doc("rain") }]);
  });

  it("seeds without marking anything unsent", async () => {
    const { handOver, commits } = rig();
    handOver.seed({ title: "From elsewhere", contentJson: doc("theirs") });
    await vi.advanceTimersByTimeAsync(5000);
    expect(commits).toEqual([]);
    handOver.typedTitle("Mine");
    await handOver.commitNow();
    expect(commits).toEqual([{ localId: "piece", title: "Mine", contentJson: doc("theirs") }]);
  });
});

describe("hand-over refusals", () => {
  it.each<{ name: string; prepare: (handOver: ReturnType<typeof rig>["handOver"]) => void; reason: HandOverRefusal }>([
    { name: "read-only", prepare: (handOver) => void handOver.setReadOnly(true), reason: "read_only" },
    { name: "disposed", prepare: (handOver) => handOver.dispose(), reason: "disposed" },
  ])("refuses keystrokes when $name", async ({ prepare, reason }) => {
    const { handOver, commits, refusals } = rig();
    prepare(handOver);
    expect(handOver.typedBody(doc("no"))).toBe(false);
    expect(handOver.typedTitle("no")).toBe(false);
    await vi.advanceTimersByTimeAsync(3000);
    expect(commits).toEqual([]);
    expect(refusals).toEqual([reason, reason]);
  });

  it("keeps text over the limit pending instead of committing it", async () => {
    const { handOver, commits, refusals } = rig({ limit: 5 });
    handOver.typedBody(doc("too long a line"));
    await vi.advanceTimersByTimeAsync(400);
    expect(commits).toEqual([]);
    expect(refusals).toEqual(["too_long"]);
    expect(handOver.pending()).toBe(true);
    await expect(handOver.commitBeforeLeaving()).rejects.toEqual(new HandOverFailedError("too_long"));
  });

  it("lets text over the limit through while trimming, marked as owed", async () => {
    const { handOver, commits } = rig({ limit: 5 });
    handOver.setTrimming(true);
    handOver.typedBody(doc("still too long"));
    await handOver.commitNow();
    expect(commits).toEqual([{ localId: "piece", title: "", contentJson: doc("still too long"), overLimitOwed: true }]);
  });

  it("revives after dispose", async () => {
    const { handOver, commits } = rig();
    handOver.dispose();
    handOver.revive();
    expect(handOver.typedBody(doc("back"))).toBe(true);
    await handOver.commitNow();
    expect(commits).toHaveLength(1);
  });
});

describe("hand-over failures and retries", () => {
  it("retries a write that failed every 2 s, keeping the keystrokes pending", async () => {
    const { handOver, commits, answerWith } = rig();
    answerWith(() => Promise.resolve(false));
    handOver.typedBody(doc("kept"));
    await vi.advanceTimersByTimeAsync(400);
    expect(handOver.pending()).toBe(true);
    await vi.advanceTimersByTimeAsync(2000);
    answerWith(() => Promise.resolve(true));
    await vi.advanceTimersByTimeAsync(2000);
    expect(commits).toHaveLength(3);
    expect(handOver.pending()).toBe(false);
  });

  it("fails the commit before leaving when the last write failed", async () => {
    const { handOver, answerWith } = rig();
    answerWith(() => Promise.reject(new Error("store_io")));
    handOver.typedBody(doc("kept"));
    await expect(handOver.commitBeforeLeaving()).rejects.toEqual(new HandOverFailedError("not_saved"));
  });

  it("commits before leaving and settles once every running commit has", async () => {
    const { handOver, commits, answerWith } = rig();
    const releases: ((written: boolean) => void)[] = [];
    answerWith(() => new Promise<boolean>((resolve) => releases.push(resolve)));
    handOver.typedBody(doc("one"));
    void handOver.commitNow();
    expect(handOver.committing()).toBe(true);
    handOver.typedBody(doc("two"));
    let left = false;
    const leaving = handOver.commitBeforeLeaving().then(() => (left = true));
    await vi.advanceTimersByTimeAsync(0);
    releases[1]?.(true);
    await vi.advanceTimersByTimeAsync(0);
    // The first commit still runs, so the piece is not yet left.
    expect(left).toBe(false);
    releases[0]?.(true);
    await leaving;
    expect(commits.map((commit) => commit.contentJson)).toEqual([doc("one"), doc("two")]);
    expect(handOver.committing()).toBe(false);
  });
});

describe("switching to read-only", () => {
  it("hands over pending keystrokes first, even over the limit, then refuses typing", async () => {
    const { handOver, commits, refusals } = rig({ limit: 5 });
    handOver.typedBody(doc("over the limit"));
    await handOver.setReadOnly(true, { handOverFirst: true });
    expect(commits).toEqual([{ localId: "piece", title: "", contentJson: doc("over the limit"), overLimitOwed: true }]);
    expect(handOver.typedBody(doc("more"))).toBe(false);
    expect(refusals).toEqual(["read_only"]);
  });

  it("drops pending keystrokes when switched without handing over", async () => {
    const { handOver, commits } = rig();
    handOver.typedBody(doc("lost"));
    await handOver.setReadOnly(true);
    await vi.advanceTimersByTimeAsync(3000);
    expect(commits).toEqual([]);
    expect(handOver.pending()).toBe(false);
  });

  it("keeps forcing an owed write through while read-only", async () => {
    const { handOver, commits, answerWith } = rig();
    answerWith(() => Promise.resolve(false));
    handOver.typedBody(doc("owed"));
    await handOver.setReadOnly(true, { handOverFirst: true });
    expect(handOver.pending()).toBe(true);
    answerWith(() => Promise.resolve(true));
    await handOver.commitNow();
    expect(commits).toHaveLength(2);
    expect(handOver.pending()).toBe(false);
  });
});
