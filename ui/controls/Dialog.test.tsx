import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Button } from "./Button";
import { Dialog, DialogActions, DialogTrigger } from "./Dialog";

afterEach(cleanup);

function BookDialog({ onSave = () => {} }: { onSave?: () => void }) {
  return (
    <>
      <button type="button">Before</button>
      <DialogTrigger>
        <Button>New book…</Button>
        <Dialog title="New book">
          {(close) => (
            <>
              <label>
                Title <input name="title" />
              </label>
              <DialogActions>
                <Button onPress={close}>Cancel</Button>
                <Button
                  variant="primary"
                  onPress={() => {
                    onSave();
                    close();
                  }}
                >
                  Create
                </Button>
              </DialogActions>
            </>
          )}
        </Dialog>
      </DialogTrigger>
      <button type="button">After</button>
    </>
  );
}

const trigger = () => screen.getByRole("button", { name: "New book…", hidden: true });

/** Opens it from the keyboard, the way focus return matters: the trigger had the focus. */
async function openDialog(): Promise<HTMLElement> {
  act(() => trigger().focus());
  fireEvent.keyDown(trigger(), { key: "Enter" });
  fireEvent.keyUp(trigger(), { key: "Enter" });
  const dialog = await screen.findByRole("dialog", { name: "New book" });
  await waitFor(() => expect(dialog.contains(document.activeElement)).toBe(true));
  return dialog;
}

function tab(shift = false) {
  fireEvent.keyDown(document.activeElement ?? document.body, { key: "Tab", shiftKey: shift });
}

describe("Dialog", () => {
  it("opens from a programmatic click on its trigger, as the end-to-end tests press it", async () => {
    render(<BookDialog />);
    act(() => trigger().click());
    const dialog = await screen.findByRole("dialog", { name: "New book" });
    await waitFor(() => expect(dialog.contains(document.activeElement)).toBe(true));
  });

  it("opens from its trigger, named by its title, and moves the focus inside", async () => {
    render(<BookDialog />);
    expect(screen.queryByRole("dialog")).toBeNull();
    const dialog = await openDialog();
    expect(within(dialog).getByRole("heading", { name: "New book" })).toBeTruthy();
    expect(trigger().getAttribute("aria-expanded")).toBe("true");
  });

  it("keeps Tab inside: forwards from the last control to the first, back from the first to the last", async () => {
    render(<BookDialog />);
    const dialog = await openDialog();
    const field = within(dialog).getByRole("textbox");
    const create = within(dialog).getByRole("button", { name: "Create" });
    act(() => create.focus());
    tab();
    expect(document.activeElement).toBe(field);
    tab(true);
    expect(document.activeElement).toBe(create);
  });

  it("takes the focus back if something outside grabs it while open", async () => {
    render(<BookDialog />);
    const dialog = await openDialog();
    const outside = screen.getByRole("button", { name: "After", hidden: true });
    act(() => outside.focus());
    await waitFor(() => expect(dialog.contains(document.activeElement)).toBe(true));
  });

  it("hides the page from screen readers while it is open", async () => {
    render(<BookDialog />);
    await openDialog();
    expect(screen.queryByRole("button", { name: "Before" })).toBeNull();
    expect(screen.getByRole("button", { name: "Before", hidden: true })).toBeTruthy();
  });

  it.each([
    ["Escape", () => fireEvent.keyDown(document.activeElement!, { key: "Escape" })],
    ["its own Cancel", () => act(() => screen.getByRole("button", { name: "Cancel" }).click())],
  ])("closes on %s and gives the focus back to the trigger", async (_way, close) => {
    const onSave = vi.fn();
    render(<BookDialog onSave={onSave} />);
    await openDialog();
    close();
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    await waitFor(() => expect(document.activeElement).toBe(trigger()));
    expect(onSave).not.toHaveBeenCalled();
  });

  it("runs the answer and closes when the answer calls close", async () => {
    const onSave = vi.fn();
    render(<BookDialog onSave={onSave} />);
    await openDialog();
    act(() => screen.getByRole("button", { name: "Create" }).click());
    expect(onSave).toHaveBeenCalledTimes(1);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });
});

function Confirmation({ onOpenChange }: { onOpenChange: (open: boolean) => void }) {
  const [open, setOpen] = useState(true);
  return (
    <Dialog
      role="alertdialog"
      title="Delete “Heron”?"
      isOpen={open}
      onOpenChange={(next) => {
        onOpenChange(next);
        setOpen(next);
      }}
    >
      <p>This removes the only copy.</p>
      <DialogActions>
        <Button autoFocus onPress={() => setOpen(false)}>
          Cancel
        </Button>
        <Button variant="danger">Delete</Button>
      </DialogActions>
    </Dialog>
  );
}

/** A press on the dimmed page around the dialog. */
function pressOutside() {
  const overlay = document.querySelector(".dialog-overlay")!;
  fireEvent.pointerDown(overlay, { button: 0, pointerId: 1, pointerType: "mouse" });
  fireEvent.pointerUp(overlay, { button: 0, pointerId: 1, pointerType: "mouse" });
  fireEvent.click(overlay, { button: 0, detail: 1 });
}

describe("a press outside", () => {
  it("closes a dialog", async () => {
    render(<BookDialog />);
    await openDialog();
    pressOutside();
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });

  it("leaves an alertdialog open: its answer must be chosen", async () => {
    const onOpenChange = vi.fn();
    render(<Confirmation onOpenChange={onOpenChange} />);
    const dialog = await screen.findByRole("alertdialog");
    await waitFor(() => expect(dialog.contains(document.activeElement)).toBe(true));
    pressOutside();
    expect(onOpenChange).not.toHaveBeenCalled();
    expect(screen.getByRole("alertdialog")).toBe(dialog);
  });
});

describe("Dialog as an alert, opened by the view", () => {
  it("is an alertdialog whose autoFocus answer takes the focus", async () => {
    render(<Confirmation onOpenChange={() => {}} />);
    const dialog = await screen.findByRole("alertdialog", { name: "Delete “Heron”?" });
    const cancel = within(dialog).getByRole("button", { name: "Cancel" });
    await waitFor(() => expect(document.activeElement).toBe(cancel));
  });

  it("tells the view on Escape", async () => {
    const onOpenChange = vi.fn();
    render(<Confirmation onOpenChange={onOpenChange} />);
    await screen.findByRole("alertdialog");
    await waitFor(() => expect(document.activeElement?.textContent).toBe("Cancel"));
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(onOpenChange).toHaveBeenCalledWith(false);
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
  });
});
