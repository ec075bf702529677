import { isCraftSlug } from "./contracts/craft";

// Pages of the service's website that the desk opens in the writer's
// browser: device pages and example poems, and nothing else.

const pageSections = ["/devices/", "/poems/"];

/** Whether path names a device or poem page of the service. */
export function isServicePagePath(path: unknown): path is string {
  if (typeof path !== "string" || path === "") return false;
  if (!path.startsWith("/") || path.startsWith("//")) return false;
  if (["?", "#", "\\", ".."].some((part) => path.includes(part))) return false;
  const section = pageSections.find((prefix) => path.startsWith(prefix));
  if (section === undefined) return false;
  const rest = path.slice(section.length);
  const slug = rest.endsWith("/") ? rest.slice(0, -1) : rest;
  return isCraftSlug(slug);
}

/**
 * Opens a service page in the writer's browser through openUrl (the host's
 * URL opener). True when it was opened; false when the path was refused or
 * opening failed.
 */
export async function openServicePage(baseUrl: string, path: unknown, openUrl: (url: string) => Promise<void>): Promise<boolean> {
  if (!isServicePagePath(path)) return false;
  try {
    await openUrl(baseUrl + path);
    return true;
  } catch {
    return false;
  }
}
