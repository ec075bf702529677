import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MemoryRouter, Route, Routes } from "react-router";
import { setHostBridgeForTests } from "../../platform/host";
import { fakeRequestFunction } from "../fakeRequestFunction";
import { AuthProvider, useAuth } from "./AuthProvider";
import { fakeSessionHost, sessionRecord, type FakeSessionHost } from "./fakeSessionHost";
import { SessionGate } from "./SessionGate";
import { createSessionStore, type SessionStore } from "./sessionStore";
import { createSignInClient } from "./signInClient";
import { clearSession, readSession, writeSession } from "./tokenStore";

let host: FakeSessionHost;
let store: SessionStore;

beforeEach(() => {
  host = fakeSessionHost(sessionRecord("tok-1", "user-1"));
  setHostBridgeForTests(host.bridge);
  store = createSessionStore({
    vault: { read: readSession, write: writeSession, clear: clearSession },
    signIn: createSignInClient({ baseUrl: "http://localhost:3022", request: fakeRequestFunction().fetchImpl }),
  });
});

afterEach(() => {
  cleanup();
  setHostBridgeForTests(null);
});

/** State that lives only as long as its place in the tree. */
function DeskState() {
  const { userId } = useAuth();
  const [edits, setEdits] = useState(0);
  return (
    <button type="button" onClick={() => setEdits(edits + 1)}>
      {userId}: {edits} edits
    </button>
  );
}

function renderGate() {
  render(
    <MemoryRouter initialEntries={["/"]}>
      <AuthProvider store={store}>
        <Routes>
          <Route
            path="/"
            element={
              <SessionGate>
                <DeskState />
              </SessionGate>
            }
          />
          <Route path="/sign-in" element={<p>sign-in page</p>} />
        </Routes>
      </AuthProvider>
    </MemoryRouter>,
  );
}

describe("the session gate", () => {
  it("builds the signed-in subtree anew for another user, and keeps it for the same one", async () => {
    renderGate();
    fireEvent.click(await screen.findByRole("button", { name: "user-1: 0 edits" }));
    fireEvent.click(screen.getByRole("button", { name: "user-1: 1 edits" }));

    await act(() => store.adoptToken("tok-1b", "user-1"));
    expect(screen.getByRole("button", { name: "user-1: 2 edits" })).toBeTruthy();

    await act(() => store.adoptToken("tok-2", "user-2"));
    expect(screen.getByRole("button", { name: "user-2: 0 edits" })).toBeTruthy();
  });

  it("leaves for the sign-in page when the session ends", async () => {
    renderGate();
    await screen.findByRole("button", { name: "user-1: 0 edits" });
    act(() => store.handleUnauthorized());
    expect(await screen.findByText("sign-in page")).toBeTruthy();
    expect(screen.queryByRole("button")).toBeNull();
  });
});

describe("outside the providers", () => {
  it("asking for the session fails with its message", () => {
    function Reader() {
      useAuth();
      return null;
    }
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    expect(() => render(<Reader />)).toThrow("useAuth must be used inside <AuthProvider>");
  });
});
