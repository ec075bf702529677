import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Button } from "./Button";
import { Popover, PopoverTrigger } from "./Popover";

afterEach(cleanup);

function FilterPopover({ onPick = () => {} }: { onPick?: (kind: string) => void }) {
  return (
    <>
      <PopoverTrigger>
        <Button>Filter</Button>
        <Popover aria-label="Filter the list">
          {(close) => (
            <>
              <Button
                onPress={() => {
                  onPick("poems");
                  close();
                }}
              >
                Poems
              </Button>
              <Button onPress={() => onPick("stories")}>Stories</Button>
            </>
          )}
        </Popover>
      </PopoverTrigger>
      <button type="button">Elsewhere</button>
    </>
  );
}

const trigger = () => screen.getByRole("button", { name: "Filter", hidden: true });

async function openPopover(): Promise<HTMLElement> {
  act(() => trigger().focus());
  fireEvent.keyDown(trigger(), { key: "Enter" });
  fireEvent.keyUp(trigger(), { key: "Enter" });
  const popover = await screen.findByRole("dialog", { name: "Filter the list" });
  await waitFor(() => expect(popover.contains(document.activeElement)).toBe(true));
  return popover;
}

describe("Popover", () => {
  it("opens from a programmatic click on its trigger", async () => {
    render(<FilterPopover />);
    expect(screen.queryByRole("dialog")).toBeNull();
    act(() => trigger().click());
    expect(await screen.findByRole("dialog", { name: "Filter the list" })).toBeTruthy();
    expect(trigger().getAttribute("aria-expanded")).toBe("true");
  });

  it("moves the focus inside when it opens, and keeps Tab inside", async () => {
    render(<FilterPopover />);
    const popover = await openPopover();
    const [poems, stories] = within(popover).getAllByRole("button", { name: /Poems|Stories/ }) as [HTMLElement, HTMLElement];
    act(() => stories.focus());
    fireEvent.keyDown(stories, { key: "Tab" });
    expect(document.activeElement).toBe(poems);
  });

  it("closes on Escape and gives the focus back to its trigger", async () => {
    const onPick = vi.fn();
    render(<FilterPopover onPick={onPick} />);
    await openPopover();
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    await waitFor(() => expect(document.activeElement).toBe(trigger()));
    expect(onPick).not.toHaveBeenCalled();
  });

  it("closes on a press outside it", async () => {
    render(<FilterPopover />);
    await openPopover();
    const outside = screen.getByTestId("underlay");
    fireEvent.pointerDown(outside, { button: 0, pointerId: 1, pointerType: "mouse" });
    fireEvent.pointerUp(outside, { button: 0, pointerId: 1, pointerType: "mouse" });
    fireEvent.click(outside, { button: 0, detail: 1 });
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });

  it("closes when a choice inside calls close, after running it", async () => {
    const onPick = vi.fn();
    render(<FilterPopover onPick={onPick} />);
    const popover = await openPopover();
    act(() => within(popover).getByRole("button", { name: "Poems" }).click());
    expect(onPick).toHaveBeenCalledWith("poems");
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });

  it("stays open for a choice that does not close it", async () => {
    const onPick = vi.fn();
    render(<FilterPopover onPick={onPick} />);
    const popover = await openPopover();
    act(() => within(popover).getByRole("button", { name: "Stories" }).click());
    expect(onPick).toHaveBeenCalledWith("stories");
    expect(screen.getByRole("dialog", { name: "Filter the list" })).toBe(popover);
  });
});
