// The book page: a book's details, its pieces in order, and setting it aside or moving it to Trash.
export { BookPage } from "./BookPage";
