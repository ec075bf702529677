// The library: books, loose and set-aside pieces, and Trash; the shared book
// and trash lists, their operations, and every rule and sentence the views show.
export * from "./displayRules";
export * from "./libraryGrouping";
export * from "./trashRows";
export * from "./trashNotice";
export * from "./librarySentences";
export * from "./libraryTexts";
export * from "./reorderRule";
export * from "./libraryErrors";
export * from "./libraryDesk";
export * from "./bookList";
export * from "./trashList";
export * from "./trashOperations";
export * from "./libraryFlows";
export {
  LibraryProvider,
  serviceHost,
  useBookList,
  useLibraryActions,
  useTrashList,
  type BookListView,
  type LibraryActions,
  type TrashListView,
} from "./LibraryProvider";
