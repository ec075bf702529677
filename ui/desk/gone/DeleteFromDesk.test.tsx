import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { storedDocument } from "../../sync/deskStoreFixtures";
import { DeleteFromDesk } from "./DeleteFromDesk";

// Deleting a gone piece removes the only copy of its words: the writer is asked first,
// the safe answer has the focus, and only Delete goes ahead.

afterEach(cleanup);

const doc = storedDocument("p1", { title: "Heron" });
const deleteButton = () => screen.getByRole("button", { name: "Delete from this desk: Heron", hidden: true });

async function ask(onConfirmed = vi.fn()) {
  render(<DeleteFromDesk doc={doc} onConfirmed={onConfirmed} />);
  act(() => deleteButton().focus());
  act(() => deleteButton().click());
  const dialog = await screen.findByRole("alertdialog", { name: "Delete “Heron” from this desk?" });
  const cancel = within(dialog).getByRole("button", { name: "Cancel" });
  await waitFor(() => expect(document.activeElement).toBe(cancel));
  return { dialog, onConfirmed };
}

describe("DeleteFromDesk", () => {
  it("asks before anything is deleted, with Cancel focused", async () => {
    const { dialog, onConfirmed } = await ask();
    expect(within(dialog).getByText(/only copy of its words/)).toBeTruthy();
    expect(onConfirmed).not.toHaveBeenCalled();
  });

  it("deletes once the writer says Delete, and closes", async () => {
    const { dialog, onConfirmed } = await ask();
    act(() => within(dialog).getByRole("button", { name: "Delete" }).click());
    expect(onConfirmed).toHaveBeenCalledTimes(1);
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
  });

  it.each([
    ["Cancel", (dialog: HTMLElement) => act(() => within(dialog).getByRole("button", { name: "Cancel" }).click())],
    ["Escape", () => fireEvent.keyDown(document.activeElement!, { key: "Escape" })],
  ])("deletes nothing on %s, and gives the focus back to the button", async (_way, answer) => {
    const { dialog, onConfirmed } = await ask();
    answer(dialog);
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    await waitFor(() => expect(document.activeElement).toBe(deleteButton()));
    expect(onConfirmed).not.toHaveBeenCalled();
  });

  it("cannot be asked while disabled", () => {
    render(<DeleteFromDesk doc={doc} disabled onConfirmed={() => {}} />);
    expect((deleteButton() as HTMLButtonElement).disabled).toBe(true);
    act(() => deleteButton().click());
    expect(screen.queryByRole("alertdialog")).toBeNull();
  });
});
