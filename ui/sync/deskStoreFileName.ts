// The name of the desk store file of one service origin and account. The host
// accepts only names of exactly this shape.

/** The pair a desk store file belongs to. */
export interface DeskOwner {
  /** Origin (scheme, host and port) of the service base URL. */
  origin: string;
  /** The signed-in account's id. */
  userId: string;
}

const FNV_OFFSET_BASIS = 2166136261;
const FNV_PRIME = 16777619;

/**
 * The 32-bit FNV-1a hash of a string, taken over its UTF-16 code units (not
 * UTF-8 bytes), so that the name does not depend on an encoder.
 */
export function fnv1a32(text: string): number {
  let hash = FNV_OFFSET_BASIS;
  for (let i = 0; i < text.length; i++) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, FNV_PRIME) >>> 0;
  }
  return hash >>> 0;
}

/** The hash as 8 lowercase hexadecimal digits. */
export function fnv1a32Hex(text: string): string {
  return fnv1a32(text).toString(16).padStart(8, "0");
}

export const BLANK_OWNER_MESSAGE = "Cannot open a local library without an origin and an account id";

/**
 * "kovani-desk-{H(origin)}-{H(userId)}.json". Throws an Error with
 * BLANK_OWNER_MESSAGE when either value is blank after trimming; the values
 * themselves are hashed as given.
 */
export function deskStoreFileName(owner: DeskOwner): string {
  if (owner.origin.trim() === "" || owner.userId.trim() === "") throw new Error(BLANK_OWNER_MESSAGE);
  return `kovani-desk-${fnv1a32Hex(owner.origin)}-${fnv1a32Hex(owner.userId)}.json`;
}
