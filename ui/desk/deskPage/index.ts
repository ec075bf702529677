// The minimal desk page: the list of pieces and a plain editor, both through the desk session.
export { DeskPageProvider, useDeskPage, type DeskPage } from "./DeskPageProvider";
export { HomeView } from "./HomeView";
export { EDIT_DEBOUNCE_MS, PieceView } from "./PieceView";
