import { invokeHost } from "./bridge";

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters: Array<{ name: string; extensions: string[] }>;
}

/** The path the writer picked, or null when the dialog was cancelled. */
export function saveDialog(options: SaveDialogOptions): Promise<string | null> {
  return invokeHost("dialog.save", options);
}

export async function messageDialog(message: string, title?: string): Promise<void> {
  await invokeHost("dialog.message", title === undefined ? { message } : { title, message });
}

/** The writer's choice. */
export function confirmDialog(message: string, title?: string): Promise<boolean> {
  return invokeHost("dialog.confirm", title === undefined ? { message } : { title, message });
}
