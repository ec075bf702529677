import {
  availableMonitors,
  onWindowMoved,
  onWindowResized,
  setWindowInnerSize,
  setWindowOuterPosition,
  windowInnerSize,
  windowOuterPosition,
  type Monitor,
  type PhysicalPosition,
  type PhysicalSize,
} from "../../platform/host/windowService";
import type { WindowBounds } from "./prefsRecord";

// The window's place on the screen: put back where the writer left it when
// a monitor still shows that place, and followed as the writer moves and
// resizes the window. All values are physical pixels.

export interface WindowPlaceHost {
  availableMonitors(): Promise<Monitor[]>;
  setInnerSize(size: PhysicalSize): Promise<void>;
  setOuterPosition(position: PhysicalPosition): Promise<void>;
  innerSize(): Promise<PhysicalSize>;
  outerPosition(): Promise<PhysicalPosition>;
  onMoved(handler: () => void): () => void;
  onResized(handler: () => void): () => void;
}

export const hostWindowPlace: WindowPlaceHost = {
  availableMonitors,
  setInnerSize: setWindowInnerSize,
  setOuterPosition: setWindowOuterPosition,
  innerSize: windowInnerSize,
  outerPosition: windowOuterPosition,
  onMoved: (handler) => onWindowMoved(() => handler()),
  onResized: (handler) => onWindowResized(() => handler()),
};

/** How long the window must keep still before its place is stored. */
export const windowPlaceSettleMs = 300;

interface Rectangle {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Whether two rectangles overlap with a positive area. */
export function overlaps(a: Rectangle, b: Rectangle): boolean {
  const width = Math.min(a.x + a.width, b.x + b.width) - Math.max(a.x, b.x);
  const height = Math.min(a.y + a.height, b.y + b.height) - Math.max(a.y, b.y);
  return width > 0 && height > 0;
}

/**
 * Puts the window back at bounds when a monitor shows part of it, or when
 * the system reports no monitors: the size first, then the position.
 * Resolves whether or not it did; failures are ignored.
 */
export async function restoreWindowPlace(bounds: WindowBounds, host: WindowPlaceHost): Promise<boolean> {
  try {
    const monitors = await host.availableMonitors();
    if (monitors.length > 0 && !monitors.some((monitor) => overlaps(monitor, bounds))) return false;
    await host.setInnerSize({ width: Math.round(bounds.width), height: Math.round(bounds.height) });
    await host.setOuterPosition({ x: Math.round(bounds.x), y: Math.round(bounds.y) });
    return true;
  } catch {
    return false;
  }
}

/**
 * Stores the window's place each time it has kept still for 300 ms after a
 * move or resize. Returns the function that stops following it.
 */
export function trackWindowPlace(
  host: WindowPlaceHost,
  store: (bounds: WindowBounds) => void,
  settleMs: number = windowPlaceSettleMs,
): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let stopped = false;

  const measure = async () => {
    try {
      const [size, position] = await Promise.all([host.innerSize(), host.outerPosition()]);
      if (!stopped) store({ x: position.x, y: position.y, width: size.width, height: size.height });
    } catch {
      // The next move or resize tries again.
    }
  };
  const changed = () => {
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = null;
      void measure();
    }, settleMs);
  };

  const stopMoved = host.onMoved(changed);
  const stopResized = host.onResized(changed);
  return () => {
    stopped = true;
    if (timer !== null) clearTimeout(timer);
    stopMoved();
    stopResized();
  };
}
