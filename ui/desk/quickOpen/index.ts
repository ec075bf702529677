// Quick open: jump to any piece on the desk by its title or its words.
export { QuickOpen, quickOpenTexts, type QuickOpenProps } from "./QuickOpen";
export {
  QUICK_OPEN_LIMIT,
  createQuickOpenIndexer,
  searchQuickOpen,
  type QuickOpenIndex,
  type QuickOpenMatch,
} from "./quickOpenSearch";
