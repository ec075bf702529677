// The conflict panel of the desk: two versions of a piece side by side, and
// the writer's choice between them.

export { ConflictPanel, type ConflictPanelProps } from "./ConflictPanel";
export { KeepRefusedError, keepMine, takeTheirs, type ConflictActionDeps, type KeepRefusal } from "./conflictActions";
export {
  conflictLength,
  cutSentence,
  deviceWord,
  groupedNumber,
  helpTexts,
  lengthFacts,
  noteOfFailure,
  noteText,
  onlyMineCanBeKept,
  relativeTime,
  replaceSentence,
  theirsIsNewer,
  titlesDiffer,
  type ChoiceFacts,
  type ConflictNote,
  type LengthFacts,
} from "./conflictFacts";
export { POSITIONAL_COMPARISON_LINES, compareLines, type ComparedLine, type LineComparison } from "./lineComparison";
