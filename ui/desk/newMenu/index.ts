// The New menu: a poem, a story or a book, from any New button or the shortcut.
export { NewMenu, newMenuTexts, type NewMenuProps } from "./NewMenu";
export { NEW_MENU_FALLBACK, NEW_MENU_GAP, newMenuPoint, type MenuPoint } from "./newMenuPlacement";
export { useNewPiece, type NewPiece } from "./useNewPiece";
