// The library's dialogs and notice, mounted by the main screen: starting a book, deleting when
// the service keeps no Trash, and the trash notice.
export { DeleteDialog, type DeleteDialogProps, type DeleteTarget } from "./DeleteDialog";
export { NewBookDialog, type NewBookDialogProps } from "./NewBookDialog";
export { TrashNoticeView } from "./TrashNoticeView";
