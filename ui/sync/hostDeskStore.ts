import { storeRead, storeWrite } from "../platform/host";
import { openDeskStore, type DeskStore, type DeskStoreHost } from "./deskStore";
import type { DeskOwner } from "./deskStoreFileName";

// The desk store over the real host. This is the only file of the desk store
// that reaches the host; it is kept out of the sync index so that the rest
// runs anywhere.

// One object for the whole run: the store keeps its per-run memory of each
// file under it.
const hostStoreCommands: DeskStoreHost = { storeRead, storeWrite };

/** Opens the owner's desk store in the host's store folder (see openDeskStore). */
export function openHostDeskStore(owner: DeskOwner): Promise<DeskStore> {
  return openDeskStore(owner, hostStoreCommands);
}
