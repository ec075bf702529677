import type { StoredDocument } from "./deskStoreRecords";
import type { EngineCore } from "./engineCore";
import type { Keeping } from "./keepAsNew";
import { holdsUnsentWork, isGone } from "./pieceState";
import type { ListingOptions } from "./syncEngineTypes";

// Which stored pieces the desk lists. A piece in the trash is listed only
// while it holds work the service lacks; a gone piece only while it holds
// such work or is open; the source of a keep only until its target exists.

export interface Listing {
  isListed(doc: StoredDocument, options?: ListingOptions): boolean;
  listDocuments(options?: ListingOptions): StoredDocument[];
}

export function createListing(core: EngineCore, keeping: Pick<Keeping, "isOpen" | "isKeepTarget">): Listing {
  function isListed(doc: StoredDocument, listing: ListingOptions = {}): boolean {
    const open = keeping.isOpen(doc.localId);
    if (doc.keptAs != null && !open) {
      if (keeping.isKeepTarget(doc.keptAs) || core.readQuietly(doc.keptAs) !== null) return false;
    }
    if (!isGone(doc)) {
      return (
        listing.includeDeleted === true ||
        doc.deletedAt == null ||
        doc.dirty ||
        doc.conflict !== null ||
        doc.syncState === "error"
      );
    }
    return open || holdsUnsentWork(doc);
  }

  function listDocuments(listing: ListingOptions = {}): StoredDocument[] {
    const all = core.storage.listDocuments();
    const present = new Set(all.map((doc) => doc.localId));
    return all.filter((doc) => {
      if (doc.keptAs != null && !keeping.isOpen(doc.localId) && present.has(doc.keptAs)) return false;
      return isListed({ ...doc, keptAs: null }, listing);
    });
  }

  return { isListed, listDocuments };
}
