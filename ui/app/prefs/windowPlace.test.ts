// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Monitor } from "../../platform/host/windowService";
import type { WindowBounds } from "./prefsRecord";
import { overlaps, restoreWindowPlace, trackWindowPlace, type WindowPlaceHost } from "./windowPlace";

const screenA: Monitor = { name: "A", x: 0, y: 0, width: 1920, height: 1080, scaleFactor: 1 };
const screenB: Monitor = { name: "B", x: 1920, y: 0, width: 1280, height: 1024, scaleFactor: 1 };

/** A window whose place the test sets and whose moves it announces. */
function fakeWindow(monitors: Monitor[]) {
  const calls: string[] = [];
  const place = { x: 10, y: 20, width: 1100, height: 700 };
  const handlers: { moved: Array<() => void>; resized: Array<() => void> } = { moved: [], resized: [] };
  const host: WindowPlaceHost = {
    availableMonitors: async () => monitors,
    setInnerSize: async (size) => {
      calls.push(`size ${size.width}x${size.height}`);
    },
    setOuterPosition: async (position) => {
      calls.push(`position ${position.x},${position.y}`);
    },
    innerSize: async () => ({ width: place.width, height: place.height }),
    outerPosition: async () => ({ x: place.x, y: place.y }),
    onMoved: (handler) => {
      handlers.moved.push(handler);
      return () => handlers.moved.splice(handlers.moved.indexOf(handler), 1);
    },
    onResized: (handler) => {
      handlers.resized.push(handler);
      return () => handlers.resized.splice(handlers.resized.indexOf(handler), 1);
    },
  };
  return { host, calls, place, handlers };
}

describe("overlapping rectangles", () => {
  it.each<[string, WindowBounds, boolean]>([
    ["inside", { x: 100, y: 100, width: 200, height: 200 }, true],
    ["partly off the edge", { x: -100, y: -100, width: 200, height: 200 }, true],
    ["touching the right edge only", { x: 1920, y: 0, width: 200, height: 200 }, false],
    ["wholly beyond", { x: 4000, y: 0, width: 200, height: 200 }, false],
  ])("%s", (_case, bounds, expected) => {
    expect(overlaps(screenA, bounds)).toBe(expected);
  });
});

describe("restoring the window's place", () => {
  it("sets the size, then the position, rounded", async () => {
    const { host, calls } = fakeWindow([screenA, screenB]);
    await expect(restoreWindowPlace({ x: 2000.4, y: 30.6, width: 900.5, height: 640.2 }, host)).resolves.toBe(true);
    expect(calls).toEqual(["size 901x640", "position 2000,31"]);
  });

  it("leaves a window whose place lies wholly on a monitor no longer connected", async () => {
    const { host, calls } = fakeWindow([screenA]);
    await expect(restoreWindowPlace({ x: 2000, y: 30, width: 900, height: 640 }, host)).resolves.toBe(false);
    expect(calls).toEqual([]);
  });

  it("restores when the system reports no monitors", async () => {
    const { host, calls } = fakeWindow([]);
    await restoreWindowPlace({ x: 5000, y: 5000, width: 900, height: 640 }, host);
    expect(calls).toEqual(["size 900x640", "position 5000,5000"]);
  });

  it("ignores a failure", async () => {
    const { host } = fakeWindow([screenA]);
    host.setInnerSize = () => Promise.reject("host_unavailable");
    await expect(restoreWindowPlace({ x: 0, y: 0, width: 900, height: 640 }, host)).resolves.toBe(false);
  });
});

describe("following the window", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it("stores the place once the window has kept still for 300 ms", async () => {
    const { host, place, handlers } = fakeWindow([screenA]);
    const stored: WindowBounds[] = [];
    trackWindowPlace(host, (bounds) => stored.push(bounds));
    handlers.moved[0]!();
    await vi.advanceTimersByTimeAsync(200);
    place.x = 50;
    handlers.resized[0]!();
    await vi.advanceTimersByTimeAsync(299);
    expect(stored).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(stored).toEqual([{ x: 50, y: 20, width: 1100, height: 700 }]);
  });

  it("stops following when told", async () => {
    const { host, handlers } = fakeWindow([screenA]);
    const stored: WindowBounds[] = [];
    const stop = trackWindowPlace(host, (bounds) => stored.push(bounds));
    handlers.moved[0]!();
    stop();
    await vi.advanceTimersByTimeAsync(1000);
    expect(stored).toEqual([]);
    expect(handlers.moved).toHaveLength(0);
    expect(handlers.resized).toHaveLength(0);
  });
});
