// What the fault-injection run and the pull benchmark need from the interface's sources, bundled for Node.
export {
  createSyncEngine,
  openDeskStore,
  documentOfText,
  textOfDocument,
  documentsEqual,
  normaliseTitle,
} from "../../ui/sync/index";
export { createMemoryDeskStoreHost } from "../../ui/sync/memoryDeskStoreHost";
export { createHttpTransport } from "../../ui/service/httpTransport";
export { seededRandom } from "../../ui/sync/seededRandom";
