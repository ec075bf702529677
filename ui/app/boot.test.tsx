import { act } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { boot } from "./boot";
import { BuildSettingsError, computeBuildSettings } from "../platform/buildSettings";

function pageWithRoot(): Document {
  const doc = document.implementation.createHTMLDocument("Kovani");
  const root = doc.createElement("div");
  root.id = "root";
  doc.body.append(root);
  return doc;
}

function pressF5(target: EventTarget): boolean {
  const event = new KeyboardEvent("keydown", { key: "F5", cancelable: true });
  target.dispatchEvent(event);
  return event.defaultPrevented;
}

const validSettings = () => computeBuildSettings("development", "http://localhost:3022");

describe("boot", () => {
  const unmounts: Array<() => void> = [];
  afterEach(() => {
    for (const unmount of unmounts.splice(0)) act(() => unmount());
    window.history.replaceState(null, "", "/");
  });

  it("renders the routed view into #root and guards reloads", async () => {
    const doc = pageWithRoot();
    const win = new EventTarget() as Window;
    await act(async () => {
      const root = boot(doc, win, validSettings);
      unmounts.push(() => root.unmount());
    });
    // Outside the host there is no stored session, so the gate leads to sign-in.
    expect(doc.querySelector("#root [data-route=sign-in] h1")?.textContent).toBe("Kovani");
    expect(pressF5(win)).toBe(true);
  });

  it("stops before anything else when a build setting is invalid", () => {
    const doc = pageWithRoot();
    const win = new EventTarget() as Window;
    expect(() => boot(doc, win, () => computeBuildSettings("staging", "https://desk.example.com"))).toThrow(BuildSettingsError);
    expect(pressF5(win)).toBe(false);
    expect(doc.getElementById("root")?.childNodes).toHaveLength(0);
  });

  it("stops when the page has no #root and draws nothing", () => {
    const doc = document.implementation.createHTMLDocument("Kovani");
    const emptyBody = doc.body.outerHTML;
    expect(() => boot(doc, new EventTarget() as Window, validSettings)).toThrow(new Error("index.html is missing #root"));
    expect(doc.body.outerHTML).toBe(emptyBody);
  });
});
