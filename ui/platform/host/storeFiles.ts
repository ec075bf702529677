import { invokeHost } from "./bridge";

// Whole-file reads and atomic whole-file writes in the host's store folder.
// Rejects with "store_bad_name", "store_no_dir" or "store_io".

/** The file's text, or null when the file does not exist. */
export function storeRead(name: string): Promise<string | null> {
  return invokeHost("store_read", { name });
}

export async function storeWrite(name: string, contents: string): Promise<void> {
  await invokeHost("store_write", { name, contents });
}
