import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { MemoryRouter, Route, Routes } from "react-router";
import { setHostBridgeForTests } from "../../app/host";
import { AccountProvider } from "../../service/account/AccountProvider";
import { fakeRequestFunction } from "../../service/fakeRequestFunction";
import { AuthProvider } from "../../service/session/AuthProvider";
import { fakeSessionHost, sessionRecord } from "../../service/session/fakeSessionHost";
import { createSessionStore } from "../../service/session/sessionStore";
import { createSignInClient } from "../../service/session/signInClient";
import { clearSession, readSession, writeSession } from "../../service/session/tokenStore";
import { openDeskStore } from "../../sync";
import { createMemoryDeskStoreHost } from "../../sync/memoryDeskStoreHost";
import { createScriptedTransport, type ScriptedTransport } from "../../sync/syncEngineTesting";
import { EngineProvider, type EngineProviderProps } from "../session";
import { DeskPageProvider } from "./DeskPageProvider";
import { HomeView } from "./HomeView";
import { PieceView } from "./PieceView";

const owner = { origin: "http://localhost:3022", userId: "7" };
let transport: ScriptedTransport;

beforeEach(() => {
  setHostBridgeForTests(fakeSessionHost(sessionRecord("tok-1", "7")).bridge);
  transport = createScriptedTransport();
  transport.script("list", { answer: { documents: [], serverTime: "2025-03-01T10:00:00.000Z", purged: [] } });
});

afterEach(() => {
  cleanup();
  setHostBridgeForTests(null);
});

/** The desk page over a desk session whose store is in memory and whose service is scripted. */
function renderDesk() {
  const deps: EngineProviderProps["deps"] = {
    openStore: () => openDeskStore(owner, createMemoryDeskStoreHost()),
    createTransport: () => transport,
    record: () => undefined,
    setSignedIn: () => undefined,
    platformOnline: () => false,
    onConnectivity: () => () => undefined,
    onWindowFocus: () => () => undefined,
    onCloseRequested: () => () => undefined,
    onPageFocus: () => () => undefined,
    destroyWindow: async () => undefined,
  };
  const store = createSessionStore({
    vault: { read: readSession, write: writeSession, clear: clearSession },
    signIn: createSignInClient({ baseUrl: owner.origin, request: fakeRequestFunction().fetchImpl }),
  });
  const session = { getToken: () => "tok-1", handleUnauthorized: () => undefined };
  return render(
    <MemoryRouter initialEntries={["/"]}>
      <AuthProvider store={store}>
        <EngineProvider userId={owner.userId} origin={owner.origin} session={session} savePreferences={async () => undefined} deps={deps}>
          <AccountProvider request={fakeRequestFunction().fetchImpl} baseUrl={owner.origin}>
            <DeskPageProvider>
              <Routes>
                <Route path="/" element={<HomeView />} />
                <Route path="/desk/:localId" element={<PieceView />} />
              </Routes>
            </DeskPageProvider>
          </AccountProvider>
        </EngineProvider>
      </AuthProvider>
    </MemoryRouter>,
  );
}

describe("the desk page", () => {
  it("creates a poem, opens it in the editor, and lists it untitled and waiting to send", async () => {
    const { container } = renderDesk();
    const newPoem = await screen.findByRole("button", { name: "New poem" });
    await waitFor(() => expect(newPoem).toHaveProperty("disabled", false));
    fireEvent.click(newPoem);

    const view = await waitFor(() => {
      const desk = container.querySelector<HTMLElement>("[data-route=desk]");
      if (desk === null) throw new Error("the desk view did not open");
      return desk;
    });
    const localId = view.dataset.localId ?? "";
    expect(localId).not.toBe("");
    await waitFor(() => expect(container.querySelector("[data-editor] .ProseMirror")).not.toBeNull());
    expect(container.querySelector<HTMLElement>("[data-editor]")?.dataset.kind).toBe("poem");
    expect(container.querySelector<HTMLInputElement>("[data-title-field]")?.value).toBe("");

    // Offline, the new poem waits to be sent; the list shows it untitled and pending.
    fireEvent.click(screen.getByRole("link", { name: "Your desk" }));
    const row = await waitFor(() => {
      const found = container.querySelector<HTMLElement>(`[data-piece-row][data-local-id="${localId}"]`);
      if (found === null) throw new Error("the new poem is not listed");
      return found;
    });
    expect(row.dataset.kind).toBe("poem");
    expect(row.dataset.syncState).toBe("pending");
    expect(row.querySelector("a")?.textContent).toBe("Untitled");
  });
});
