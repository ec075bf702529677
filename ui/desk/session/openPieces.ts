// The pieces open in an editor, each with its hand-over: the function that gives the
// editor's last keystrokes to the engine at once. The desk session holds them so that
// whatever must see the writer's latest words (closing the window, a flush the writer asks
// for, keep-as-new, the conflict choices) finds them in one place.

export type HandOver = () => Promise<void>;

export interface OpenPieces {
  /** The editor registers the piece it shows; the answer unregisters it (the editor has let go). */
  register(localId: string, handOver: HandOver): () => void;
  /** The hand-over of the piece when it is open in an editor, else null. */
  handOverOf(localId: string): HandOver | null;
  /** Settles once no editor holds the piece. */
  whenLetGo(localId: string): Promise<void>;
  /** Runs every open piece's hand-over and settles when all have; a failed one does not stop the others. */
  handOverAll(): Promise<void>;
}

interface OpenPiece {
  handOver: HandOver;
  letGo: Promise<void>;
  release: () => void;
}

export function createOpenPieces(): OpenPieces {
  const open = new Map<string, OpenPiece>();
  return {
    register(localId, handOver) {
      let release = () => undefined as void;
      const letGo = new Promise<void>((resolve) => (release = resolve));
      const entry: OpenPiece = { handOver, letGo, release };
      open.set(localId, entry);
      return () => {
        if (open.get(localId) === entry) open.delete(localId);
        entry.release();
      };
    },
    handOverOf: (localId) => open.get(localId)?.handOver ?? null,
    whenLetGo: (localId) => open.get(localId)?.letGo ?? Promise.resolve(),
    async handOverAll() {
      // A failed hand-over is the editor's to show; it keeps the text on screen.
      await Promise.allSettled([...open.values()].map((entry) => entry.handOver()));
    },
  };
}
