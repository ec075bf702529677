import { invokeHost } from "./bridge";

// Key-value store files in the store folder (for example "kovani-prefs.json").
// Changes stay in the host's memory until kvSave writes the file.

/** Every entry of the file; {} when the file does not exist. */
export function kvLoad(name: string): Promise<Record<string, unknown>> {
  return invokeHost("kv.load", { name });
}

/** The value of key, or null when it is not set. */
export function kvGet(name: string, key: string): Promise<unknown> {
  return invokeHost("kv.get", { name, key });
}

export async function kvSet(name: string, key: string, value: unknown): Promise<void> {
  await invokeHost("kv.set", { name, key, value });
}

/** True when the key existed. */
export function kvDelete(name: string, key: string): Promise<boolean> {
  return invokeHost("kv.delete", { name, key });
}

export async function kvSave(name: string): Promise<void> {
  await invokeHost("kv.save", { name });
}
