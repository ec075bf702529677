import type { AppErrorName } from "../../platform/telemetry/events";
import { StorageCorruptError, StoreOwnerMismatchError, StoreUnreadableError } from "../../sync";

// What the writer reads, and what telemetry names, when the desk cannot start.

export const OWNER_MISMATCH_MESSAGE =
  "Kovani found a local library file that belongs to another account, so it left it closed. Nothing was deleted.";
export const UNREADABLE_MESSAGE =
  "Kovani could not read its local library file. Your drafts are still on disk — nothing was deleted.";
export const START_FAILED_MESSAGE = "Kovani could not start its local library. Writing is disabled until it can.";

export function describeStartFailure(reason: unknown): { name: AppErrorName; message: string } {
  if (reason instanceof StoreOwnerMismatchError) return { name: "storage_owner_mismatch", message: OWNER_MISMATCH_MESSAGE };
  if (reason instanceof StoreUnreadableError) return { name: "storage_unreadable", message: UNREADABLE_MESSAGE };
  if (reason instanceof StorageCorruptError) return { name: "storage_corrupt", message: UNREADABLE_MESSAGE };
  if (typeof reason === "string" && reason.startsWith("store_")) return { name: "storage_io", message: UNREADABLE_MESSAGE };
  return { name: "engine_start_failed", message: START_FAILED_MESSAGE };
}
