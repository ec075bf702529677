import type { CommandBus, CommandId } from "../../desk/commands";

// The keyboard shortcuts, for where the native menu does not catch the key (the page has the
// focus and the shell hands it the key first, or there is no native menu).

interface ShortcutRow {
  key: string;
  shift: boolean;
  command: CommandId;
}

export const shortcutRows: readonly ShortcutRow[] = [
  { key: "n", shift: false, command: "new" },
  { key: "s", shift: false, command: "save-now" },
  { key: "k", shift: false, command: "quick-open" },
  { key: "\\", shift: false, command: "toggle-sidebar" },
  { key: "h", shift: true, command: "versions" },
  { key: "0", shift: false, command: "inspector" },
  { key: "1", shift: false, command: "inspector-workshop" },
  { key: "2", shift: false, command: "inspector-reports" },
  { key: "3", shift: false, command: "inspector-craft" },
  { key: "4", shift: false, command: "inspector-scaffold" },
  { key: "5", shift: false, command: "inspector-revisions" },
  { key: "6", shift: false, command: "inspector-share" },
  { key: "f", shift: true, command: "passage-note" },
  { key: "n", shift: true, command: "new-project" },
];

export type ShortcutKey = Pick<
  KeyboardEvent,
  "key" | "code" | "ctrlKey" | "metaKey" | "shiftKey" | "altKey" | "defaultPrevented"
>;

function keyName(event: ShortcutKey): string {
  if (!event.altKey) return event.key.toLowerCase();
  // With Alt held the key's value is often a symbol; the physical key says which it was.
  if (event.code.startsWith("Key")) return event.code.slice(3).toLowerCase();
  if (event.code.startsWith("Digit")) return event.code.slice(5);
  return event.code.toLowerCase();
}

/** The command a key stands for, or null. No shortcut uses Alt. */
export function shortcutCommand(event: ShortcutKey): CommandId | null {
  if (event.defaultPrevented || !(event.ctrlKey || event.metaKey)) return null;
  const name = keyName(event);
  const row = shortcutRows.find((candidate) => candidate.key === name && candidate.shift === event.shiftKey && !event.altKey);
  return row?.command ?? null;
}

/** Runs the key's command when the bus handles it; a key without a handler keeps its default. */
export function runShortcut(event: KeyboardEvent, bus: CommandBus): boolean {
  const command = shortcutCommand(event);
  if (command === null || !bus.has(command)) return false;
  event.preventDefault();
  bus.run(command);
  return true;
}
