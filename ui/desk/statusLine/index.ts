// The save status line: the strip at the foot of every desk screen, and the
// rules behind what it shows (the chip is used by the lists too).
export { STATUS_LINE_HEIGHT, StatusLine, type StatusLineProps, type StatusSentence } from "./StatusLine";
export { useAccountFigures } from "./useAccountFigures";
export {
  MAX_SHED_LEVEL,
  cappedSentence,
  chipLabels,
  chipOf,
  displayState,
  editedAt,
  editedLabel,
  groupedNumber,
  limitOf,
  limitWarning,
  shownAtLevel,
  shownText,
  statusFacts,
  syncSentence,
  textFigures,
  waitingWarning,
  type Chip,
  type CraftFigures,
  type DisplayState,
  type SheddableItem,
  type StatusFacts,
  type StatusInput,
  type TextFigures,
} from "./statusFacts";
