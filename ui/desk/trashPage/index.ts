// The Trash page: restoring what was moved to Trash, or deleting it forever.
export { TrashPage } from "./TrashPage";
