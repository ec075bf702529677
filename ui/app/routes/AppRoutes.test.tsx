import { act, cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { App } from "../App";
import { arcPath, deskPath, projectPath } from "./routePaths";

afterEach(() => {
  cleanup();
  window.history.replaceState(null, "", "/");
});

function renderAt(path: string) {
  window.history.pushState(null, "", path);
  return render(<App />);
}

function routedView(container: HTMLElement): HTMLElement {
  const view = container.querySelector<HTMLElement>("[data-route]");
  if (view === null) throw new Error("no routed view rendered");
  return view;
}

describe("route table", () => {
  const routes: Array<[string, string, Record<string, string>, string]> = [
    ["/sign-in", "sign-in", {}, "Sign in"],
    ["/", "home", {}, "Your desk"],
    ["/desk/2f1c9a4e-7d1b-4c55-9a51-3a0e6f4d2b10", "desk", { localId: "2f1c9a4e-7d1b-4c55-9a51-3a0e6f4d2b10" }, "Desk"],
    ["/project/42", "project", { projectId: "42" }, "Project"],
    ["/arc/7", "arc", { arcId: "7" }, "Writing arc"],
    ["/trash", "trash", {}, "Trash"],
  ];

  it.each(routes)("%s shows the %s view", (path, route, data, heading) => {
    const { container } = renderAt(path);
    const view = routedView(container);
    expect(view.dataset.route).toBe(route);
    for (const [key, value] of Object.entries(data)) expect(view.dataset[key]).toBe(value);
    expect(view.querySelector("h1")?.textContent).toBe(heading);
    expect(window.location.pathname).toBe(path);
  });

  it("frames gated views in the main screen and leaves sign-in outside it", () => {
    expect(renderAt("/trash").container.querySelector(".main-screen [data-route=trash]")).not.toBeNull();
    cleanup();
    expect(renderAt("/sign-in").container.querySelector(".main-screen")).toBeNull();
  });

  it.each(["/nowhere", "/desk", "/desk/a/b", "/Trash/x", "/sign-in/extra"])(
    "redirects %s to / in place of its history entry",
    (path) => {
      window.history.pushState(null, "", path);
      const entriesBefore = window.history.length;
      const { container } = render(<App />);
      expect(routedView(container).dataset.route).toBe("home");
      expect(window.location.pathname).toBe("/");
      expect(window.history.length).toBe(entriesBefore);
    },
  );

  it("does not return to the unknown path on Back", async () => {
    window.history.replaceState(null, "", "/trash");
    window.history.pushState(null, "", "/nowhere");
    const { container } = render(<App />);
    expect(window.location.pathname).toBe("/");

    await act(async () => {
      const popped = new Promise((resolve) => window.addEventListener("popstate", resolve, { once: true }));
      window.history.back();
      await popped;
    });
    expect(window.location.pathname).toBe("/trash");
    expect(routedView(container).dataset.route).toBe("trash");
  });
});

describe("route paths", () => {
  it("builds paths that the table routes back to the same view", () => {
    const built: Array<[string, string]> = [
      [deskPath("a1b2c3"), "desk"],
      [projectPath(12), "project"],
      [arcPath(3), "arc"],
    ];
    for (const [path, route] of built) {
      const { container } = renderAt(path);
      expect(routedView(container).dataset.route).toBe(route);
      cleanup();
    }
  });
});
