import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import type { Key } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Button } from "./Button";
import { Menu, MenuItem, MenuSeparator, MenuTrigger } from "./Menu";

afterEach(cleanup);

function NewMenu({ onAction }: { onAction: (id: Key) => void }) {
  return (
    <MenuTrigger>
      <Button>New</Button>
      <Menu aria-label="New" onAction={onAction} disabledKeys={["chapter"]}>
        <MenuItem id="poem">Poem</MenuItem>
        <MenuItem id="story">Story</MenuItem>
        <MenuItem id="chapter">Chapter</MenuItem>
        <MenuSeparator />
        <MenuItem id="book" danger>
          Book…
        </MenuItem>
      </Menu>
    </MenuTrigger>
  );
}

const trigger = () => screen.getByRole("button", { name: "New", hidden: true });
const focused = () => document.activeElement?.textContent;

function key(name: string) {
  fireEvent.keyDown(document.activeElement!, { key: name });
  fireEvent.keyUp(document.activeElement!, { key: name });
}

/** Opens the menu from the keyboard with the trigger focused, as a keyboard user does. */
async function openWith(name: string): Promise<HTMLElement> {
  act(() => trigger().focus());
  key(name);
  const menu = await screen.findByRole("menu", { name: "New" });
  await waitFor(() => expect(menu.contains(document.activeElement)).toBe(true));
  return menu;
}

describe("Menu", () => {
  it("opens from a programmatic click on its trigger with the focus inside", async () => {
    render(<NewMenu onAction={() => {}} />);
    act(() => trigger().click());
    const menu = await screen.findByRole("menu", { name: "New" });
    expect(
      within(menu)
        .getAllByRole("menuitem")
        .map((item) => item.textContent),
    ).toEqual(["Poem", "Story", "Chapter", "Book…"]);
    await waitFor(() => expect(menu.contains(document.activeElement)).toBe(true));
    expect(trigger().getAttribute("aria-expanded")).toBe("true");
  });

  it.each([
    ["ArrowDown", "Poem"],
    ["ArrowUp", "Book…"],
    ["Enter", "Poem"],
  ])("opens on %s from the trigger with %s focused", async (opener, first) => {
    render(<NewMenu onAction={() => {}} />);
    await openWith(opener);
    await waitFor(() => expect(focused()).toBe(first));
  });

  it("moves with the arrow keys, Home and End, past the item that cannot be used", async () => {
    render(<NewMenu onAction={() => {}} />);
    await openWith("ArrowDown");
    await waitFor(() => expect(focused()).toBe("Poem"));
    const walk: Array<[string, string]> = [
      ["ArrowDown", "Story"],
      ["ArrowDown", "Book…"],
      ["ArrowUp", "Story"],
      ["End", "Book…"],
      ["Home", "Poem"],
    ];
    for (const [name, want] of walk) {
      key(name);
      expect(focused(), `after ${name}`).toBe(want);
    }
  });

  it("runs onAction with the focused item's id on Enter, closes, and gives the focus back", async () => {
    const onAction = vi.fn();
    render(<NewMenu onAction={onAction} />);
    await openWith("ArrowDown");
    await waitFor(() => expect(focused()).toBe("Poem"));
    key("ArrowDown");
    key("Enter");
    expect(onAction).toHaveBeenCalledTimes(1);
    expect(onAction.mock.calls[0]?.[0]).toBe("story");
    await waitFor(() => expect(screen.queryByRole("menu")).toBeNull());
    await waitFor(() => expect(document.activeElement).toBe(trigger()));
  });

  it("runs onAction for an item clicked", async () => {
    const onAction = vi.fn();
    render(<NewMenu onAction={onAction} />);
    const menu = await openWith("ArrowDown");
    act(() => within(menu).getByRole("menuitem", { name: "Book…" }).click());
    expect(onAction).toHaveBeenCalledTimes(1);
    expect(onAction.mock.calls[0]?.[0]).toBe("book");
  });

  it("runs nothing for the item that cannot be used", async () => {
    const onAction = vi.fn();
    render(<NewMenu onAction={onAction} />);
    const menu = await openWith("ArrowDown");
    const chapter = within(menu).getByRole("menuitem", { name: "Chapter" });
    expect(chapter.getAttribute("aria-disabled")).toBe("true");
    act(() => chapter.click());
    expect(onAction).not.toHaveBeenCalled();
  });

  it("closes on Escape without running anything, and gives the focus back", async () => {
    const onAction = vi.fn();
    render(<NewMenu onAction={onAction} />);
    await openWith("ArrowDown");
    key("Escape");
    await waitFor(() => expect(screen.queryByRole("menu")).toBeNull());
    await waitFor(() => expect(document.activeElement).toBe(trigger()));
    expect(onAction).not.toHaveBeenCalled();
  });

  it("styles its items with the controls' classes, the danger one apart", async () => {
    render(<NewMenu onAction={() => {}} />);
    const menu = await openWith("ArrowDown");
    expect(menu.className).toBe("menu");
    expect(within(menu).getByRole("menuitem", { name: "Poem" }).className).toBe("menu__item");
    expect(within(menu).getByRole("menuitem", { name: "Book…" }).className).toBe("menu__item menu__item--danger");
    expect(within(menu).getByRole("separator").className).toBe("menu__separator");
  });
});
