import { useRef, useState, type KeyboardEvent, type PointerEvent } from "react";
import { normaliseSidebarWidth, SIDEBAR_KEY_STEP, SIDEBAR_MAX_WIDTH, SIDEBAR_MIN_WIDTH } from "./sidebarWidth";
import "./sidebar.css";

export interface SidebarHandleProps {
  /** The stored width. */
  width: number;
  /** Stores a width (already normalised). */
  setWidth: (width: number) => void;
  /**
   * The width to show while the handle is dragged, or null once it is stored; the frame shows
   * it in place of the stored width.
   */
  onPreview?: (width: number | null) => void;
}

/**
 * The separator between the sidebar and the page. Dragging it previews widths and stores the
 * last one when the pointer lets go; Left and Right store a narrower or wider sidebar at once.
 */
export function SidebarHandle({ width, setWidth, onPreview }: SidebarHandleProps) {
  const [preview, setPreview] = useState<number | null>(null);
  // The pointer that holds the handle, while one does.
  const holding = useRef<number | null>(null);
  const shown = preview ?? width;

  function showPreview(next: number | null): void {
    setPreview(next);
    onPreview?.(next);
  }

  function store(next: number): void {
    setWidth(normaliseSidebarWidth(next));
    showPreview(null);
  }

  function onPointerDown(event: PointerEvent<HTMLDivElement>): void {
    if (event.button !== 0) return;
    event.preventDefault();
    event.currentTarget.setPointerCapture(event.pointerId);
    holding.current = event.pointerId;
  }

  function onPointerMove(event: PointerEvent<HTMLDivElement>): void {
    if (holding.current !== event.pointerId) return;
    showPreview(normaliseSidebarWidth(event.clientX));
  }

  function onPointerUp(event: PointerEvent<HTMLDivElement>): void {
    if (holding.current !== event.pointerId) return;
    holding.current = null;
    event.currentTarget.releasePointerCapture(event.pointerId);
    store(event.clientX);
  }

  function onPointerCancel(event: PointerEvent<HTMLDivElement>): void {
    if (holding.current !== event.pointerId) return;
    holding.current = null;
    store(shown);
  }

  function onKeyDown(event: KeyboardEvent<HTMLDivElement>): void {
    const step = event.key === "ArrowLeft" ? -SIDEBAR_KEY_STEP : event.key === "ArrowRight" ? SIDEBAR_KEY_STEP : 0;
    if (step === 0) return;
    event.preventDefault();
    store(shown + step);
  }

  return (
    <div
      className="sidebar-handle"
      role="separator"
      aria-orientation="vertical"
      aria-label="Sidebar width"
      aria-valuenow={shown}
      aria-valuemin={SIDEBAR_MIN_WIDTH}
      aria-valuemax={SIDEBAR_MAX_WIDTH}
      tabIndex={0}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerUp}
      onPointerCancel={onPointerCancel}
      onKeyDown={onKeyDown}
    />
  );
}
