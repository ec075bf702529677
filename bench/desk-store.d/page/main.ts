import { deskStoreFileName, openDeskStore, type DeskStore, type DeskStoreHost } from "../../../ui/sync";
import { deskObject, localIdOf, owner, pieceDocument, type DeskObject } from "./desk";

// Runs the desk store in the page against a stand-in for the host's store
// commands. The stand-in notes when each write is handed over; in the task
// measurement it also does what the page's bridge does with every host call
// (encode one JSON message holding the whole file) and answers after the time
// a disk would take, so that writes overlap the writer's next edits.

export interface EditSamples {
  /** Per edit, ms from putDocument until its write was handed to the host. */
  store: number[];
  /** Per edit, ms to JSON.stringify the same whole object. */
  reference: number[];
}

export interface TaskRun {
  edits: number;
  writes: number;
  /** The longest time one putDocument call held the thread, in ms. */
  longestEditCall: number;
  /** Per write, ms the bridge-like encoding of the message took. */
  bridgeEncode: number[];
  /** Size of the file written last, in bytes of JSON text (UTF-16 units). */
  fileLength: number;
}

declare global {
  interface Window {
    deskBench: {
      /** Puts a desk of `pieces` on the stand-in's disk and opens it; answers the file's length and the open time. */
      prepare(pieces: number): Promise<{ fileLength: number; openMs: number }>;
      measureEdits(samples: number): Promise<EditSamples>;
      /**
       * `edits` edits, one per task `intervalMs` apart, between the marks
       * desk-edits-start and desk-edits-end; with `bridgeLike` the stand-in
       * also encodes each write as the bridge's message.
       */
      runEdits(edits: number, intervalMs: number, bridgeLike: boolean): Promise<TaskRun>;
    };
  }
}

const fileName = deskStoreFileName(owner);
const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

interface Stand {
  host: DeskStoreHost;
  disk: Map<string, string>;
  handedAt: number;
  writes: number;
  bridgeLike: boolean;
  bridgeEncode: number[];
  /** Milliseconds the disk takes for a file of this length. */
  diskTime(length: number): number;
}

function createStand(): Stand {
  let callId = 0;
  const stand: Stand = {
    disk: new Map(),
    handedAt: 0,
    writes: 0,
    bridgeLike: false,
    bridgeEncode: [],
    diskTime: () => 0,
    host: {
      storeRead: (name) => Promise.resolve(stand.disk.get(name) ?? null),
      storeWrite(name, contents) {
        stand.handedAt = performance.now();
        stand.writes++;
        if (stand.bridgeLike) {
          const start = performance.now();
          const message = JSON.stringify({
            type: 6,
            object: "kovaniBridge",
            method: 3,
            args: [++callId, "store_write", { name, contents }],
            id: callId,
          });
          stand.bridgeEncode.push(performance.now() - start);
          if (message.length < contents.length) throw new Error("the message lost the file");
        }
        return new Promise<void>((resolve) =>
          setTimeout(() => {
            stand.disk.set(name, contents);
            resolve();
          }, stand.diskTime(contents.length)),
        );
      },
    },
  };
  return stand;
}

let stand = createStand();
let store: DeskStore | null = null;
let desk: DeskObject = deskObject(0);
let pieces = 0;
let editCount = 0;

function nextEdit() {
  editCount++;
  // Spread over the desk, never the same piece twice in a row.
  return pieceDocument((editCount * 7919) % pieces, editCount);
}

function checkDisk(): void {
  const written = stand.disk.get(fileName);
  if (written !== JSON.stringify(desk)) throw new Error("the file written differs from JSON.stringify of the desk");
}

window.deskBench = {
  async prepare(count) {
    pieces = count;
    editCount = 0;
    stand = createStand();
    desk = deskObject(count);
    stand.disk.set(fileName, JSON.stringify(desk));
    const start = performance.now();
    store = await openDeskStore(owner, stand.host);
    const openMs = performance.now() - start;
    if (store.listPendingOps().length !== Object.keys(desk.pendingOps).length) throw new Error("pending operations lost");
    if (store.getDocument(localIdOf(count - 1)) === null) throw new Error("the last piece is missing");
    return { fileLength: stand.disk.get(fileName)!.length, openMs };
  },

  async measureEdits(samples) {
    if (store === null) throw new Error("prepare first");
    const result: EditSamples = { store: [], reference: [] };
    for (let sample = 0; sample < samples; sample++) {
      const edited = nextEdit();
      const viaStore = async () => {
        const start = performance.now();
        const written = store!.putDocument(edited);
        result.store.push(stand.handedAt - start);
        await written;
      };
      const viaStringify = () => {
        desk.documents[edited.localId] = edited;
        const start = performance.now();
        const text = JSON.stringify(desk);
        result.reference.push(performance.now() - start);
        if (text.length === 0) throw new Error("nothing serialised");
      };
      // Alternate which goes first, so that neither always runs on a
      // freshly collected heap.
      if (sample % 2 === 0) {
        await viaStore();
        viaStringify();
      } else {
        viaStringify();
        await viaStore();
      }
      await sleep(0);
    }
    checkDisk();
    return result;
  },

  async runEdits(edits, intervalMs, bridgeLike) {
    if (store === null) throw new Error("prepare first");
    stand.bridgeLike = bridgeLike;
    stand.bridgeEncode = [];
    // A disk that writes 200 MB/s after 5 ms of opening and syncing.
    stand.diskTime = (length) => 5 + length / 200_000;
    const writesBefore = stand.writes;
    const written: Promise<void>[] = [];
    let longestEditCall = 0;
    performance.mark("desk-edits-start");
    for (let i = 0; i < edits; i++) {
      await sleep(intervalMs);
      const edited = nextEdit();
      desk.documents[edited.localId] = edited;
      const start = performance.now();
      written.push(store.putDocument(edited));
      longestEditCall = Math.max(longestEditCall, performance.now() - start);
    }
    await Promise.all(written);
    await sleep(0);
    performance.mark("desk-edits-end");
    performance.clearMarks();
    // Checked in a task of its own, outside the marks.
    await sleep(0);
    stand.bridgeLike = false;
    stand.diskTime = () => 0;
    checkDisk();
    return {
      edits,
      writes: stand.writes - writesBefore,
      longestEditCall,
      bridgeEncode: stand.bridgeEncode,
      fileLength: stand.disk.get(fileName)!.length,
    };
  },
};
