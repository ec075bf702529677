import { createContext, useContext, useEffect, useMemo, useRef, useState, useSyncExternalStore, type ReactNode } from "react";
import { buildSettings } from "../../platform/buildSettings";
import { useAccount, useDeskApi } from "../../service/account/AccountProvider";
import type { SyncEngine } from "../../sync";
import { useEngine } from "../session";
import { createBookList, unavailableBookList, type BookListOperations, type BookListState, type BookListStore } from "./bookList";
import type { LibraryDesk } from "./libraryDesk";
import { LibraryUnavailableError } from "./libraryErrors";
import { createLibraryFlows, type LibraryFlows } from "./libraryFlows";
import type { PlanLimits } from "./librarySentences";
import { createTrashList, type TrashListOperations, type TrashListState, type TrashListStore } from "./trashList";
import { createTrashOperations, type TrashOperations } from "./trashOperations";

// The library of the signed-in desk: the book list, the trash list and the
// trash operations, built once per desk over its Desk API client and its
// desk session. The lists follow the account's capabilities, the connection
// and the desk's pulls.

/** The trash operations and the flows the views start. */
export type LibraryActions = TrashOperations & LibraryFlows;

export type BookListView = BookListState & BookListOperations;
export type TrashListView = TrashListState & TrashListOperations;

interface Library {
  bookList: BookListStore;
  trashList: TrashListStore;
  bookListOperations: BookListOperations;
  trashListOperations: TrashListOperations;
  actions: LibraryActions;
}

const LibraryContext = createContext<Library | null>(null);

function bookListOperationsOf(store: BookListStore): BookListOperations {
  const { getSnapshot: _snapshot, subscribe: _subscribe, setServed: _setServed, ...operations } = store;
  return operations;
}

function trashListOperationsOf(store: TrashListStore): TrashListOperations {
  const { getSnapshot: _snapshot, subscribe: _subscribe, setServed: _setServed, setOnline: _setOnline, ...operations } = store;
  return operations;
}

/** Each operation first checks that the engine is open, so that none stops halfway. */
function guarded(operations: TrashOperations, engineOpen: () => boolean): TrashOperations {
  const checked =
    <A extends unknown[], R>(run: (...args: A) => Promise<R>) =>
    async (...args: A): Promise<R> => {
      if (!engineOpen()) throw new LibraryUnavailableError("engine_unavailable");
      return run(...args);
    };
  return {
    trashPiece: checked(operations.trashPiece),
    restorePiece: checked(operations.restorePiece),
    trashBook: checked(operations.trashBook),
    restoreBook: checked(operations.restoreBook),
    purgePiece: checked(operations.purgePiece),
    purgeBook: checked(operations.purgeBook),
  };
}

/** The host name the sentences give for the service ("Couldn't reach {host}."). */
export function serviceHost(): string {
  return new URL(buildSettings().apiBaseUrl).hostname;
}

export function LibraryProvider({ children }: { children: ReactNode }) {
  const api = useDeskApi();
  const desk = useEngine();
  const account = useAccount();
  const projects = account.capability("projects");
  const trash = account.capability("trash");
  const limits: PlanLimits = account.account?.caps ?? null;

  // The stores live as long as this desk; what they read of the session and the account is
  // kept current here, since both are re-rendered values.
  const current = useRef({ desk, limits });
  useEffect(() => {
    current.current = { desk, limits };
  });

  const [library] = useState<Library>(() => {
    const engine = (): SyncEngine => {
      const open = current.current.desk.trashEngine();
      if (open === null) throw new LibraryUnavailableError("engine_unavailable");
      return open;
    };
    const libraryDesk: LibraryDesk = {
      getDocument: (localId) => current.current.desk.storedDocument(localId),
      listDocuments: (options) => engine().listDocuments(options),
      markDeleted: (localId, deletedAt, updatedAt) => engine().markDeleted(localId, deletedAt, updatedAt),
      markRestored: (localId, updatedAt) => engine().markRestored(localId, updatedAt),
      forgetDocument: (localId, options) => current.current.desk.forgetDocument(localId, options),
      adoptFiling: async (entries) =>
        (await current.current.desk.adoptFiling(entries)) ?? { adopted: 0, skipped: entries.length },
      // Through the session, so that its list reloads and everything that follows pulls hears of it.
      pull: (id) => current.current.desk.pullDocument(id),
      pullAll: () => current.current.desk.refresh(),
      flush: () => engine().flush(),
    };
    const bookList = createBookList(api, libraryDesk);
    const trashList = createTrashList(api);
    const operations = guarded(createTrashOperations(api, libraryDesk), () => current.current.desk.trashEngine() !== null);
    const flows = createLibraryFlows({
      operations,
      bookList,
      trashList,
      handOverOf: (localId) => current.current.desk.handOverOf(localId),
      getDocument: (localId) => current.current.desk.storedDocument(localId),
      sentenceContext: () => ({ limits: current.current.limits, serviceHost: serviceHost() }),
    });
    return {
      bookList,
      trashList,
      bookListOperations: bookListOperationsOf(bookList),
      trashListOperations: trashListOperationsOf(trashList),
      actions: { ...operations, ...flows },
    };
  });

  const { bookList, trashList } = library;
  const projectsAvailable = projects === "available";
  useEffect(() => {
    bookList.setServed(projectsAvailable);
    void bookList.refresh();
  }, [bookList, projectsAvailable]);

  const trashAvailable = trash === "available";
  const { online, onPulled } = desk;
  useEffect(() => {
    trashList.setServed(trashAvailable);
    trashList.setOnline(online);
    void trashList.refresh();
  }, [trashList, trashAvailable, online]);

  useEffect(() => onPulled(() => void trashList.refresh()), [trashList, onPulled]);

  return <LibraryContext.Provider value={library}>{children}</LibraryContext.Provider>;
}

/** The book list; outside a signed-in desk it is "unavailable" and its changes fail with `projects_not_served`. */
export function useBookList(): BookListView {
  const library = useContext(LibraryContext);
  const store = library?.bookList ?? unavailableBookList;
  const operations = library?.bookListOperations ?? unavailableBookListOperations;
  const state = useSyncExternalStore(store.subscribe, store.getSnapshot);
  return useMemo(() => ({ ...state, ...operations }), [state, operations]);
}

const unavailableBookListOperations = bookListOperationsOf(unavailableBookList);

function useLibrary(hook: string): Library {
  const library = useContext(LibraryContext);
  if (library === null) throw new Error(`${hook} must be used inside <LibraryProvider>`);
  return library;
}

export function useTrashList(): TrashListView {
  const { trashList, trashListOperations } = useLibrary("useTrashList");
  const state = useSyncExternalStore(trashList.subscribe, trashList.getSnapshot);
  return useMemo(() => ({ ...state, ...trashListOperations }), [state, trashListOperations]);
}

/** The trash operations and flows; the object never changes, so views may keep it in effect dependencies. */
export function useLibraryActions(): LibraryActions {
  return useLibrary("useLibraryActions").actions;
}
