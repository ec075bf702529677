import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { setHostBridgeForTests } from "../../platform/host";
import { App } from "../App";
import { fakeSessionHost, sessionRecord, type FakeSessionHost } from "../../service/session/fakeSessionHost";
import { arcPath, deskPath, projectPath } from "../../desk/routePaths";

let host: FakeSessionHost;

beforeEach(() => {
  // Signed in, so that the gated routes let their views through.
  host = fakeSessionHost(sessionRecord("tok-1", "user-1"));
  setHostBridgeForTests(host.bridge);
});

afterEach(() => {
  cleanup();
  setHostBridgeForTests(null);
  window.history.replaceState(null, "", "/");
});

function renderAt(path: string) {
  window.history.pushState(null, "", path);
  return render(<App />);
}

async function routedView(container: HTMLElement): Promise<HTMLElement> {
  return waitFor(() => {
    const view = container.querySelector<HTMLElement>("[data-route]");
    if (view === null) throw new Error("no routed view rendered");
    return view;
  });
}

describe("route table", () => {
  const routes: Array<[string, string, Record<string, string>, string]> = [
    ["/", "home", {}, "Your desk"],
    ["/desk/2f1c9a4e-7d1b-4c55-9a51-3a0e6f4d2b10", "desk", { localId: "2f1c9a4e-7d1b-4c55-9a51-3a0e6f4d2b10" }, "Desk"],
    // The fake host answers no request, so the book cannot be fetched.
    ["/project/42", "project", { projectId: "42" }, "That project is not on this desk."],
    ["/arc/7", "arc", { arcId: "7" }, "Writing arc"],
    ["/trash", "trash", {}, "Trash"],
  ];

  it.each(routes)("%s shows the %s view", async (path, route, data, heading) => {
    const { container } = renderAt(path);
    const view = await routedView(container);
    expect(view.dataset.route).toBe(route);
    for (const [key, value] of Object.entries(data)) expect(view.dataset[key]).toBe(value);
    await waitFor(() => expect(view.querySelector("h1")?.textContent).toBe(heading));
    expect(window.location.pathname).toBe(path);
  });

  it("shows the sign-in page at /sign-in without a session", async () => {
    host.vault.secret = null;
    const { container } = renderAt("/sign-in");
    const view = await routedView(container);
    expect(view.dataset.route).toBe("sign-in");
    expect(view.querySelector("h1")?.textContent).toBe("Kovani");
  });

  it("frames gated views in the main screen and leaves sign-in outside it", async () => {
    const trash = renderAt("/trash");
    await waitFor(() => expect(trash.container.querySelector(".main-screen [data-route=trash]")).not.toBeNull());
    cleanup();
    host.vault.secret = null;
    const signIn = renderAt("/sign-in");
    await routedView(signIn.container);
    expect(signIn.container.querySelector(".main-screen")).toBeNull();
  });

  it.each(["/nowhere", "/desk", "/desk/a/b", "/Trash/x", "/sign-in/extra"])(
    "redirects %s to / in place of its history entry",
    async (path) => {
      window.history.pushState(null, "", path);
      const entriesBefore = window.history.length;
      const { container } = render(<App />);
      expect((await routedView(container)).dataset.route).toBe("home");
      expect(window.location.pathname).toBe("/");
      expect(window.history.length).toBe(entriesBefore);
    },
  );

  it("does not return to the unknown path on Back", async () => {
    window.history.replaceState(null, "", "/trash");
    window.history.pushState(null, "", "/nowhere");
    const { container } = render(<App />);
    await routedView(container);
    expect(window.location.pathname).toBe("/");

    await act(async () => {
      const popped = new Promise((resolve) => window.addEventListener("popstate", resolve, { once: true }));
      window.history.back();
      await popped;
    });
    await waitFor(() => expect(window.location.pathname).toBe("/trash"));
    expect((await routedView(container)).dataset.route).toBe("trash");
  });
});

describe("route paths", () => {
  it("builds paths that the table routes back to the same view", async () => {
    const built: Array<[string, string]> = [
      [deskPath("a1b2c3"), "desk"],
      [projectPath(12), "project"],
      [arcPath(3), "arc"],
    ];
    for (const [path, route] of built) {
      const { container } = renderAt(path);
      expect((await routedView(container)).dataset.route).toBe(route);
      cleanup();
    }
  });
});

describe("the session gate in the app", () => {
  it("shows only the opening line while the vault is read", () => {
    host.bridge.handle("token_get", () => new Promise(() => undefined));
    const { container } = renderAt("/trash");
    expect(container.querySelector(".signin .meta")?.textContent).toBe("Opening Kovani…");
    expect(container.querySelector("[data-route]")).toBeNull();
  });

  it.each([
    ["no stored session", () => (host.vault.secret = null)],
    ["an invalid record", () => (host.vault.secret = '{"v":2,"token":"t","userId":"u"}')],
    ["a failing vault", () => host.bridge.handle("token_get", () => Promise.reject("keychain_unavailable"))],
  ])("sends a writer with %s to the sign-in page in place of the entry", async (_case, arrange) => {
    arrange();
    window.history.pushState(null, "", "/desk/abc");
    const entriesBefore = window.history.length;
    const { container } = render(<App />);
    expect((await routedView(container)).dataset.route).toBe("sign-in");
    expect(window.location.pathname).toBe("/sign-in");
    expect(window.history.length).toBe(entriesBefore);
    expect(container.querySelector("[data-route=desk]")).toBeNull();
  });

  it("sends a signed-in writer from the sign-in page to the desk", async () => {
    const { container } = renderAt("/sign-in");
    expect((await routedView(container)).dataset.route).toBe("home");
    expect(window.location.pathname).toBe("/");
  });

  it("says politely that a sign-in link changed nothing while signed in", async () => {
    const { container } = renderAt("/");
    await routedView(container);
    await waitFor(() => expect(host.bridge.callsOf("deepLink.current")).toHaveLength(1));
    act(() => host.bridge.emit("deep-link:opened", { url: "kovani://auth/callback?code=abcdefghijklmnop" }));
    const sentence = await screen.findByText(
      "A sign-in link arrived, but you're already signed in — nothing changed. To switch accounts, sign out first.",
    );
    expect(sentence.getAttribute("aria-live")).toBe("polite");
    expect(host.bridge.callsOf("http.send").map((call) => call.args.url)).not.toContain(
      "http://localhost:3022/api/v1/auth/native/exchange/",
    );
  });

  it("shows where Kovani is on the web from the Help menu, and Escape closes it", async () => {
    host.bridge.handle("menu.set", (args) => ({ items: (args as { items: unknown[] }).items.length }));
    host.bridge.handle("menu.patch", () => undefined);
    const { container } = renderAt("/");
    await routedView(container);
    await waitFor(() => {
      act(() => host.bridge.emit("menu:activated", { id: "kovani-on-the-web" }));
      expect(screen.getByRole("dialog").textContent).toContain(
        "Kovani on the web: http://localhost:3022 — open it in your browser.",
      );
    });
    expect(document.activeElement?.textContent).toBe("Close");
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("signs out from the main screen, clearing the vault and leaving for the sign-in page", async () => {
    const { container } = renderAt("/");
    await routedView(container);
    act(() => screen.getByRole("button", { name: "Sign out" }).click());
    await waitFor(() => expect(window.location.pathname).toBe("/sign-in"));
    expect(host.vault.secret).toBeNull();
    const signOut = host.bridge.callsOf("http.send").find((call) => String(call.args.url).endsWith("/api/auth/sign-out/"));
    expect(signOut?.args.headers).toContainEqual(["Authorization", "Bearer tok-1"]);
  });
});
