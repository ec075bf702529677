import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { SidebarHandle } from "./SidebarHandle";

// The web view captures the pointer on the handle; jsdom has no pointer capture, so the
// element records what it was asked.
let captured: Set<number>;
beforeEach(() => {
  captured = new Set();
  HTMLElement.prototype.setPointerCapture = function (id: number) {
    captured.add(id);
  };
  HTMLElement.prototype.releasePointerCapture = function (id: number) {
    captured.delete(id);
  };
});

afterEach(() => {
  cleanup();
  delete (HTMLElement.prototype as Partial<HTMLElement>).setPointerCapture;
  delete (HTMLElement.prototype as Partial<HTMLElement>).releasePointerCapture;
});

/** The handle with its width stored as the frame stores it, and every preview and store seen. */
function renderHandle(initial: number) {
  const stored: number[] = [];
  const previews: Array<number | null> = [];
  function Frame() {
    const [width, setWidth] = useState(initial);
    return (
      <SidebarHandle
        width={width}
        setWidth={(next) => {
          stored.push(next);
          setWidth(next);
        }}
        onPreview={(next) => previews.push(next)}
      />
    );
  }
  render(<Frame />);
  const handle = screen.getByRole("separator", { name: "Sidebar width" });
  return { handle, stored, previews, value: () => handle.getAttribute("aria-valuenow") };
}

describe("the sidebar handle", () => {
  it("is a focusable vertical separator that names its range and width", () => {
    const { handle } = renderHandle(232);
    expect(handle.className).toBe("sidebar-handle");
    expect(handle.tabIndex).toBe(0);
    expect(handle.getAttribute("aria-orientation")).toBe("vertical");
    expect([
      handle.getAttribute("aria-valuemin"),
      handle.getAttribute("aria-valuenow"),
      handle.getAttribute("aria-valuemax"),
    ]).toEqual(["200", "232", "400"]);
  });

  it.each([
    ["ArrowLeft", 232, 216],
    ["ArrowRight", 232, 248],
    ["ArrowLeft", 210, 200],
    ["ArrowRight", 390, 400],
  ])("%s from %s stores %s", (key, from, want) => {
    const { handle, stored } = renderHandle(from);
    fireEvent.keyDown(handle, { key });
    expect(stored).toEqual([want]);
    expect(handle.getAttribute("aria-valuenow")).toBe(String(want));
  });

  it("ignores other keys", () => {
    const { handle, stored } = renderHandle(232);
    fireEvent.keyDown(handle, { key: "ArrowUp" });
    fireEvent.keyDown(handle, { key: "Enter" });
    expect(stored).toEqual([]);
  });

  it("previews while the pointer holds it and stores the last position when it lets go", () => {
    const { handle, stored, previews, value } = renderHandle(232);
    fireEvent.pointerDown(handle, { pointerId: 3, button: 0, clientX: 232 });
    expect(captured.has(3)).toBe(true);
    fireEvent.pointerMove(handle, { pointerId: 3, clientX: 301.6 });
    expect(value()).toBe("302");
    fireEvent.pointerMove(handle, { pointerId: 3, clientX: 520 });
    expect(value()).toBe("400");
    // Previews are shown, not stored.
    expect(stored).toEqual([]);
    fireEvent.pointerUp(handle, { pointerId: 3, clientX: 150 });
    expect(captured.has(3)).toBe(false);
    expect(stored).toEqual([200]);
    expect(previews).toEqual([302, 400, null]);
    expect(value()).toBe("200");
  });

  it("stores the width last shown when the pointer is cancelled", () => {
    const { handle, stored, previews } = renderHandle(232);
    fireEvent.pointerDown(handle, { pointerId: 1, button: 0, clientX: 232 });
    fireEvent.pointerMove(handle, { pointerId: 1, clientX: 280 });
    fireEvent.pointerCancel(handle, { pointerId: 1 });
    expect(stored).toEqual([280]);
    expect(previews).toEqual([280, null]);
  });

  it("follows no pointer it does not hold", () => {
    const { handle, stored, value } = renderHandle(232);
    fireEvent.pointerMove(handle, { pointerId: 1, clientX: 300 });
    fireEvent.pointerUp(handle, { pointerId: 1, clientX: 300 });
    // A right button press does not take it either.
    fireEvent.pointerDown(handle, { pointerId: 2, button: 2, clientX: 232 });
    fireEvent.pointerMove(handle, { pointerId: 2, clientX: 300 });
    expect(value()).toBe("232");
    expect(stored).toEqual([]);
  });

  it("a key pressed while dragging stores from the width shown and ends the preview", () => {
    const { handle, stored, previews } = renderHandle(232);
    act(() => handle.focus());
    fireEvent.pointerDown(handle, { pointerId: 4, button: 0, clientX: 232 });
    fireEvent.pointerMove(handle, { pointerId: 4, clientX: 300 });
    fireEvent.keyDown(handle, { key: "ArrowRight" });
    expect(stored).toEqual([316]);
    expect(previews.at(-1)).toBeNull();
  });
});
