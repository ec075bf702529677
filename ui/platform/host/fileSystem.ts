import { bytesToBase64 } from "./base64";
import { invokeHost } from "./bridge";

/**
 * Writes bytes to a path the writer picked in a save dialog during this run.
 * Rejects "out_of_scope" for any other path and "io" when the write fails.
 */
export async function writePickedFile(path: string, bytes: Uint8Array): Promise<void> {
  await invokeHost("fs.writeFile", { path, data: bytesToBase64(bytes) });
}
