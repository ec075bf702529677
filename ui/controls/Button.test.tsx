import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { createRef } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Button, buttonClassName } from "./Button";

afterEach(cleanup);

const button = (name = "Save") => screen.getByRole("button", { name });

describe("Button", () => {
  // The end-to-end tests and the host's menu drive buttons with element.click(); the writer
  // uses the pointer and the keyboard. Each must run the action exactly once.
  it.each([
    ["element.click()", (element: HTMLElement) => act(() => element.click())],
    [
      "a pointer press",
      (element: HTMLElement) => {
        fireEvent.pointerDown(element, { pointerType: "mouse", pointerId: 1, button: 0 });
        fireEvent.pointerUp(element, { pointerType: "mouse", pointerId: 1, button: 0 });
        fireEvent.click(element, { detail: 1 });
      },
    ],
    [
      "Enter",
      (element: HTMLElement) => {
        fireEvent.keyDown(element, { key: "Enter" });
        fireEvent.keyUp(element, { key: "Enter" });
      },
    ],
    [
      "Space",
      (element: HTMLElement) => {
        fireEvent.keyDown(element, { key: " " });
        fireEvent.keyUp(element, { key: " " });
      },
    ],
  ])("runs onPress once on %s", (_way, press) => {
    const onPress = vi.fn();
    render(<Button onPress={onPress}>Save</Button>);
    press(button());
    expect(onPress).toHaveBeenCalledTimes(1);
  });

  it("renders a real button of type button, so it never submits a form by accident", () => {
    const onSubmit = vi.fn((event: { preventDefault(): void }) => event.preventDefault());
    render(
      <form onSubmit={onSubmit}>
        <Button>Save</Button>
      </form>,
    );
    expect(button().tagName).toBe("BUTTON");
    expect(button().getAttribute("type")).toBe("button");
    act(() => button().click());
    expect(onSubmit).not.toHaveBeenCalled();
  });

  it("submits its form when it is the submit button, also from element.click()", () => {
    const onSubmit = vi.fn((event: { preventDefault(): void }) => event.preventDefault());
    render(
      <form onSubmit={onSubmit}>
        <Button type="submit">Sign in</Button>
      </form>,
    );
    act(() => button("Sign in").click());
    expect(onSubmit).toHaveBeenCalledTimes(1);
  });

  it("is disabled for real when isDisabled: the attribute is set and no press gets through", () => {
    const onPress = vi.fn();
    render(
      <Button isDisabled onPress={onPress}>
        Save
      </Button>,
    );
    expect((button() as HTMLButtonElement).disabled).toBe(true);
    act(() => button().click());
    fireEvent.keyDown(button(), { key: "Enter" });
    fireEvent.keyUp(button(), { key: "Enter" });
    expect(onPress).not.toHaveBeenCalled();
  });

  it("leaves an aria-disabled button focusable and its press to the view", () => {
    const onPress = vi.fn();
    render(
      <Button aria-disabled onPress={onPress}>
        Save
      </Button>,
    );
    expect(button().getAttribute("aria-disabled")).toBe("true");
    expect((button() as HTMLButtonElement).disabled).toBe(false);
    act(() => button().focus());
    expect(document.activeElement).toBe(button());
    act(() => button().click());
    expect(onPress).toHaveBeenCalledTimes(1);
  });

  it("keeps the view's attributes: classes, data-*, aria-label, aria-busy, title", () => {
    render(
      <Button className="signin__way" data-new-piece="poem" aria-label="New poem" aria-busy title="Needs a connection">
        New
      </Button>,
    );
    const element = button("New poem");
    expect(element.className).toBe("button signin__way");
    expect(element.getAttribute("data-new-piece")).toBe("poem");
    expect(element.getAttribute("aria-busy")).toBe("true");
    expect(element.getAttribute("title")).toBe("Needs a connection");
  });

  it("sets no aria-busy or title when the view gives none", () => {
    render(<Button>Save</Button>);
    expect(button().hasAttribute("aria-busy")).toBe(false);
    expect(button().hasAttribute("title")).toBe(false);
  });

  it("hands its element to a ref", () => {
    const ref = createRef<HTMLButtonElement>();
    render(<Button ref={ref}>Save</Button>);
    expect(ref.current).toBe(button());
  });

  it("takes the focus on mount when autoFocus", async () => {
    render(
      <>
        <Button>Delete</Button>
        <Button autoFocus>Cancel</Button>
      </>,
    );
    // After a virtual click the library waits for running transitions before it moves the focus.
    await waitFor(() => expect(document.activeElement).toBe(button("Cancel")));
  });
});

describe("buttonClassName", () => {
  it.each([
    ["standard", "regular", undefined, "button"],
    ["primary", "regular", undefined, "button button--primary"],
    ["quiet", "small", undefined, "button button--quiet button--small"],
    ["danger", "regular", "confirm__delete", "button button--danger confirm__delete"],
    ["standard", "small", "a b", "button button--small a b"],
  ] as const)("%s, %s, view classes %s → %s", (variant, size, extra, want) => {
    expect(buttonClassName(variant, size, extra)).toBe(want);
  });
});
