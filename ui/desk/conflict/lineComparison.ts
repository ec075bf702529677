import { diffArrays } from "diff";

// Which lines of two versions of a piece differ, for the conflict panel's
// cards. Both sides are split on line feeds; a line is "changed" when it has
// no partner on the other side.

/** Above this many lines on either side, lines are compared at the same positions. */
export const POSITIONAL_COMPARISON_LINES = 1200;

export interface ComparedLine {
  index: number;
  text: string;
  changed: boolean;
}

export interface LineComparison {
  mine: ComparedLine[];
  theirs: ComparedLine[];
}

export function compareLines(mine: string, theirs: string): LineComparison {
  const mineLines = mine.split("\n");
  const theirLines = theirs.split("\n");
  if (mineLines.length > POSITIONAL_COMPARISON_LINES || theirLines.length > POSITIONAL_COMPARISON_LINES) {
    // A common subsequence of very long texts costs too much to compute on every keystroke.
    return {
      mine: mineLines.map((text, index) => ({ index, text, changed: theirLines[index] !== text })),
      theirs: theirLines.map((text, index) => ({ index, text, changed: mineLines[index] !== text })),
    };
  }
  const mineChanged = mineLines.map(() => false);
  const theirChanged = theirLines.map(() => false);
  let mineAt = 0;
  let theirAt = 0;
  for (const change of diffArrays(mineLines, theirLines)) {
    if (change.removed) {
      for (let i = 0; i < change.count; i++) mineChanged[mineAt + i] = true;
      mineAt += change.count;
    } else if (change.added) {
      for (let i = 0; i < change.count; i++) theirChanged[theirAt + i] = true;
      theirAt += change.count;
    } else {
      mineAt += change.count;
      theirAt += change.count;
    }
  }
  return {
    mine: mineLines.map((text, index) => ({ index, text, changed: mineChanged[index] === true })),
    theirs: theirLines.map((text, index) => ({ index, text, changed: theirChanged[index] === true })),
  };
}
