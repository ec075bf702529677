// The desk page: the list of pieces and the route of one piece, both through the desk session.
export { DeskPageProvider, DeskStatusLine, useDeskPage, type DeskPage } from "./DeskPageProvider";
export { HomeView } from "./HomeView";
export { PieceView } from "./PieceView";
