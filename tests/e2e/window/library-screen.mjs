// What the library's end-to-end tests share: the sidebar's rows and their menus, the New menu
// and the new-book dialog, a book's order on its page and on the service, and the trash notice.
import { eventually, pressKey, serviceCall, showing, storedPiece } from './desk-devices.mjs';

const text = (value) => JSON.stringify(value);

/** The page-side expression of the menu named `label`. */
const menuOf = (label) => `document.querySelector('[role=menu][aria-label=${text(label)}]')`;

// An item's own label: the text of its label slot when it has a description under it.
const itemLabelSource = `(item) => {
  const by = item.getAttribute("aria-labelledby");
  const label = by ? document.getElementById(by.split(" ")[0]) : null;
  return (label ?? item).textContent.trim();
}`;

/** The page-side expression of the item `itemLabel` of the menu `menuLabel`. */
const menuItemOf = (menuLabel, itemLabel) =>
  `[...(${menuOf(menuLabel)}?.querySelectorAll("[role=menuitem]") ?? [])].find((item) => (${itemLabelSource})(item) === ${text(itemLabel)})`;

/** The items of the open menu `label`: each item's label, whether it is disabled, and the reason shown under it. */
export async function menuEntries(device, label) {
  await showing(device, menuOf(label));
  return device.evaluate(`[...${menuOf(label)}.querySelectorAll("[role=menuitem]")].map((item) => {
    const by = item.getAttribute("aria-describedby");
    const reason = by ? document.getElementById(by.split(" ")[0]) : null;
    return {
      label: (${itemLabelSource})(item),
      disabled: item.getAttribute("aria-disabled") === "true",
      reason: reason ? reason.textContent.trim() : null,
    };
  })`);
}

/** Chooses the item `itemLabel` of the open menu `menuLabel` once it can be used. */
export async function chooseMenuItem(device, menuLabel, itemLabel) {
  const item = menuItemOf(menuLabel, itemLabel);
  await showing(device, `${item} && ${item}.getAttribute("aria-disabled") !== "true"`);
  await device.evaluate(`${item}.click()`);
}

/** Closes the open menu `label` with Escape, as the writer would. */
export async function closeMenu(device, label) {
  await pressKey(device, 'Escape');
  await showing(device, `!${menuOf(label)}`);
}

/** The page-side expression of a piece's row link in the sidebar. */
export const sidebarPieceRow = (localId) => `document.querySelector('.desk-sidebar a[data-sidebar-row][data-local-id=${text(localId)}]')`;

/** Opens the menu of a piece's sidebar row with its "⋯" button; the menu is named by the shown title. */
export async function openPieceMenu(device, localId, title) {
  const row = sidebarPieceRow(localId);
  await showing(device, row);
  await device.evaluate(`${row}.parentElement.querySelector(".sidebar-row__actions").click()`);
  await showing(device, menuOf(title));
}

/** Opens the menu of a book's sidebar row. */
export async function openBookMenu(device, bookId, title) {
  const button = `document.querySelector('.desk-sidebar .sidebar-book[data-book-id="${bookId}"] .sidebar-book__head .sidebar-row__actions')`;
  await showing(device, button);
  await device.evaluate(`${button}.click()`);
  await showing(device, menuOf(title));
}

/**
 * Files a piece in a book from its sidebar row: its menu, "Move to" opened with the Right key,
 * the book chosen. Waits until the desk holds the piece in that book.
 */
export async function moveIntoBook(device, localId, title, book) {
  await openPieceMenu(device, localId, title);
  const moveTo = menuItemOf(title, 'Move to');
  await showing(device, `${moveTo} && ${moveTo}.getAttribute("aria-disabled") !== "true"`);
  await device.evaluate(`${moveTo}.focus()`);
  await showing(device, `document.activeElement === ${moveTo}`);
  await pressKey(device, 'ArrowRight');
  await chooseMenuItem(device, 'Move to', book.title);
  await eventually(() => storedPiece(device.home, localId)?.projectId === book.id, `${title} is filed in ${book.title}`);
}

/**
 * Starts a poetry collection through the sidebar's New menu and the new-book dialog; its page
 * opens. Answers the book's id.
 */
export async function newCollection(device, title) {
  await showing(device, 'document.querySelector("[data-new-button]:not(:disabled)")');
  await device.evaluate('document.querySelector("[data-new-button]").click()');
  await chooseMenuItem(device, 'New', 'Book');
  const dialog = '.new-book';
  // The dialog opens with the caret in its title field.
  await showing(device, `document.activeElement?.matches("${dialog} [data-new-book-title]")`);
  await device.evaluate(`document.querySelector('${dialog} input[type=radio][value=poem_collection]').click()`);
  await showing(device, `document.querySelector('${dialog} input[type=radio][value=poem_collection]').checked`);
  await device.evaluate(`document.querySelector("${dialog} [data-new-book-title]").focus()`);
  await device.client.Input.insertText({ text: title });
  await showing(device, `document.querySelector("${dialog} [data-new-book-title]").value === ${text(title)}`);
  await device.evaluate(`document.querySelector('${dialog} button[type=submit]').click()`);
  await showing(
    device,
    `!document.querySelector("${dialog}") && location.pathname.startsWith("/project/") &&
      document.querySelector(".book-page__title")?.textContent === ${text(title)}`,
    60000,
  );
  return Number(await device.evaluate('document.querySelector("[data-route=project]").dataset.projectId'));
}

/** Opens a book's page from its sidebar row. */
export async function openBookPage(device, bookId) {
  const title = `document.querySelector('.desk-sidebar .sidebar-book[data-book-id="${bookId}"] .sidebar-book__title')`;
  await showing(device, title, 60000);
  await device.evaluate(`${title}.click()`);
  await showing(device, `document.querySelector('[data-route=project][data-project-id="${bookId}"] .book-page__title')`);
}

/** The service ids of the pieces on the open book page, top to bottom. */
export const pageOrder = (device) =>
  device.evaluate('[...document.querySelectorAll("[data-book-piece]")].map((row) => Number(row.dataset.pieceId))');

/** The service ids of a book's pieces in the order the service keeps. */
export async function serviceOrder(token, bookId) {
  const { status, json } = await serviceCall(token, 'GET', `/api/v1/desk/projects/${bookId}/`);
  if (status !== 200) throw new Error(`the service answered ${status} for book ${bookId}`);
  return [...json.pieces].sort((a, b) => a.position - b.position).map((piece) => piece.id);
}

/** A book as the service keeps it. */
export async function serviceBook(token, bookId) {
  return (await serviceCall(token, 'GET', `/api/v1/desk/projects/${bookId}/`)).json.project;
}

/** A piece as the service keeps it, or null when it has none of that id. */
export async function serviceDraft(token, id) {
  const { status, json } = await serviceCall(token, 'GET', `/api/v1/desk/drafts/${id}/`);
  return status === 200 ? json.document : null;
}

/** The trash notice's sentence, or null while none shows. */
export const noticeText = (device) =>
  device.evaluate('document.querySelector("[data-notice=trash] .notice-box__text")?.textContent ?? null');

/** The page-side expression of the trash notice's button that reads `label`. */
export const noticeButton = (label) =>
  `[...document.querySelectorAll("[data-notice=trash] button")].find((button) => button.textContent === ${text(label)})`;

/** The page-side expression of the button that reads `label` inside `scope` (a selector). */
export const buttonIn = (scope, label) =>
  `[...document.querySelectorAll(${text(`${scope} button`)})].find((button) => button.textContent.trim() === ${text(label)})`;

/** Presses the button that reads `label` inside `scope` once it can be pressed. */
export async function press(device, scope, label) {
  const button = buttonIn(scope, label);
  await showing(device, `${button} && !${button}.disabled`);
  await device.evaluate(`${button}.click()`);
}
