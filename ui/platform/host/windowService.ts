import { invokeHost, listenHost } from "./bridge";
import type { HostEventPayload, HostOperationResult } from "./operations";

// Window `main`. Sizes and positions are physical pixels.

export type PhysicalSize = HostOperationResult<"window.innerSize">;
export type PhysicalPosition = HostOperationResult<"window.outerPosition">;
export type Monitor = HostOperationResult<"window.availableMonitors">[number];
export type WindowState = HostOperationResult<"window.state">;

export function windowInnerSize(): Promise<PhysicalSize> {
  return invokeHost("window.innerSize", {});
}

export function windowOuterPosition(): Promise<PhysicalPosition> {
  return invokeHost("window.outerPosition", {});
}

export function windowScaleFactor(): Promise<number> {
  return invokeHost("window.scaleFactor", {});
}

export function availableMonitors(): Promise<Monitor[]> {
  return invokeHost("window.availableMonitors", {});
}

export function windowState(): Promise<WindowState> {
  return invokeHost("window.state", {});
}

export function windowTitle(): Promise<string> {
  return invokeHost("window.title", {});
}

/** The system theme the window follows. */
export function windowTheme(): Promise<"light" | "dark"> {
  return invokeHost("window.theme", {});
}

export async function setWindowInnerSize(size: PhysicalSize): Promise<void> {
  await invokeHost("window.setSize", { width: size.width, height: size.height });
}

export async function setWindowOuterPosition(position: PhysicalPosition): Promise<void> {
  await invokeHost("window.setPosition", { x: position.x, y: position.y });
}

/** Destroys the only window, which ends the program. */
export async function destroyWindow(): Promise<void> {
  await invokeHost("window.destroy", {});
}

export async function toggleWindowMaximize(): Promise<void> {
  await invokeHost("window.toggleMaximize", {});
}

export function onWindowMoved(handler: (position: HostEventPayload<"window:moved">) => void): () => void {
  return listenHost("window:moved", handler);
}

export function onWindowResized(handler: (size: HostEventPayload<"window:resized">) => void): () => void {
  return listenHost("window:resized", handler);
}

export function onWindowFocus(handler: (focused: boolean) => void): () => void {
  return listenHost("window:focus", (payload) => handler(payload.focused));
}

/**
 * While any handler is registered the host holds the close request back;
 * the page finishes its work and then calls destroyWindow.
 */
export function onWindowCloseRequested(handler: () => void): () => void {
  return listenHost("window:close-requested", () => handler());
}
