import type { DeskApi } from "../../service";
import type { DateFormatOptions } from "./displayRules";
import { afterClear, afterClearMovedFor, saidNotice, type NoticeContent, type SayOptions, type TrashNotice } from "./trashNotice";
import { trashCount, trashRows, type TrashRow, type TrashTarget } from "./trashRows";

// The signed-in desk's Trash as the service last listed it, and the trash
// notice. A plain store with subscribe and getSnapshot, for
// useSyncExternalStore.

export type TrashListStatus = "idle" | "loading" | "ready" | "failed";

export interface TrashListState {
  /** Whether `trash` is available. */
  served: boolean;
  /** A failed refresh after a successful one stays "ready". */
  status: TrashListStatus;
  /** Newest deletion first. */
  rows: readonly TrashRow[];
  /** Pieces and books in the last answer; null before the first. */
  count: number | null;
  notice: TrashNotice | null;
}

export interface TrashListOperations {
  /** Lists Trash when served and online; an answer overtaken by a later refresh is dropped. Never fails. */
  refresh(): Promise<void>;
  /** Shows the notice in place of any other; answers its key. */
  showNotice(notice: NoticeContent): number;
  /** Shows a said notice (polite, no book, taking focus unless told otherwise); answers its key. */
  say(text: string, options?: SayOptions): number;
  /** Clears the notice with this key, if it is still shown. */
  clearNotice(key: number): void;
  /** Clears a moved notice about this piece or book. */
  clearMovedFor(target: TrashTarget): void;
}

export interface TrashListStore extends TrashListOperations {
  getSnapshot(): TrashListState;
  subscribe(listener: () => void): () => void;
  /** The provider keeps these in step with the `trash` capability and the connection. */
  setServed(served: boolean): void;
  setOnline(online: boolean): void;
}

export function createTrashList(api: Pick<DeskApi, "listTrash">, formatOptions: DateFormatOptions = {}): TrashListStore {
  let state: TrashListState = { served: false, status: "idle", rows: [], count: null, notice: null };
  let online = false;
  let sequence = 0;
  let listedOnce = false;
  let noticeKey = 0;
  const listeners = new Set<() => void>();

  function publish(patch: Partial<TrashListState>): void {
    state = { ...state, ...patch };
    for (const listener of [...listeners]) listener();
  }

  function showNotice(content: NoticeContent): number {
    const key = ++noticeKey;
    publish({ notice: { ...content, key } as TrashNotice });
    return key;
  }

  return {
    getSnapshot: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    setServed(served) {
      if (served !== state.served) publish({ served });
    },
    setOnline(next) {
      online = next;
    },

    async refresh() {
      if (!state.served || !online) return;
      const mine = ++sequence;
      if (!listedOnce) publish({ status: "loading" });
      try {
        const answer = await api.listTrash();
        if (mine !== sequence) return;
        listedOnce = true;
        publish({ status: "ready", rows: trashRows(answer, formatOptions), count: trashCount(answer) });
      } catch {
        if (mine === sequence && !listedOnce) publish({ status: "failed" });
      }
    },

    showNotice,
    say: (text, options) => showNotice(saidNotice(text, options)),
    clearNotice(key) {
      const notice = afterClear(state.notice, key);
      if (notice !== state.notice) publish({ notice });
    },
    clearMovedFor(target) {
      const notice = afterClearMovedFor(state.notice, target);
      if (notice !== state.notice) publish({ notice });
    },
  };
}
