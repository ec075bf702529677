import type { ReactNode } from "react";
import { MemoryRouter } from "react-router";
import { AccountProvider } from "../service/account/AccountProvider";
import { fakeRequestFunction } from "../service/fakeRequestFunction";
import { AuthProvider } from "../service/session/AuthProvider";
import { createSessionStore } from "../service/session/sessionStore";
import { createSignInClient } from "../service/session/signInClient";
import { clearSession, readSession, writeSession } from "../service/session/tokenStore";
import { openDeskStore, type StoredDocument } from "../sync";
import { createMemoryDeskStoreHost } from "../sync/memoryDeskStoreHost";
import { DeskCommandsProvider, useDeskCommands, type CommandBus } from "./commands";
import { DeskPageProvider, DeskStatusLine } from "./deskPage/DeskPageProvider";
import { EngineProvider, type EngineProviderProps } from "./session";
import type { DeskTransport } from "./session/deskSession";

// The signed-in desk's providers over a desk store in memory and a scripted service, for tests
// and benchmarks of the desk's views. The host bridge is the caller's to substitute (a fake
// session host), as the session provider reads the vault through it.

export const deskRigOwner = { origin: "http://localhost:3022", userId: "7" };

export interface DeskRigOptions {
  transport: DeskTransport;
  /** The desk store's files to start from, by file name (large desks open faster from a file). */
  files?: Record<string, string>;
  docs?: StoredDocument[];
  online?: boolean;
  path?: string;
  onFocus?: (handler: (focused: boolean) => void) => void;
  onBus?: (bus: CommandBus) => void;
  children: ReactNode;
}

/** Hands the desk's command bus out, as the menu would reach it. */
function BusProbe({ onBus }: { onBus: ((bus: CommandBus) => void) | undefined }) {
  const { bus } = useDeskCommands();
  onBus?.(bus);
  return null;
}

export function DeskRig(options: DeskRigOptions) {
  const deps: EngineProviderProps["deps"] = {
    openStore: async () => {
      const store = await openDeskStore(deskRigOwner, createMemoryDeskStoreHost(options.files));
      for (const doc of options.docs ?? []) await store.putDocument(doc);
      return store;
    },
    createTransport: () => options.transport,
    record: () => undefined,
    setSignedIn: () => undefined,
    platformOnline: () => options.online ?? false,
    onConnectivity: () => () => undefined,
    onWindowFocus: (handler) => {
      options.onFocus?.(handler);
      return () => undefined;
    },
    onCloseRequested: () => () => undefined,
    onPageFocus: () => () => undefined,
    destroyWindow: async () => undefined,
  };
  const store = createSessionStore({
    vault: { read: readSession, write: writeSession, clear: clearSession },
    signIn: createSignInClient({ baseUrl: deskRigOwner.origin, request: fakeRequestFunction().fetchImpl }),
  });
  const session = { getToken: () => "tok-1", handleUnauthorized: () => undefined };
  return (
    <MemoryRouter initialEntries={[options.path ?? "/"]}>
      <AuthProvider store={store}>
        <EngineProvider
          userId={deskRigOwner.userId}
          origin={deskRigOwner.origin}
          session={session}
          savePreferences={async () => undefined}
          lastEngine={{ current: null }}
          deps={deps}
        >
          <AccountProvider request={fakeRequestFunction().fetchImpl} baseUrl={deskRigOwner.origin}>
            <DeskCommandsProvider>
              <BusProbe onBus={options.onBus} />
              <DeskPageProvider>
                {options.children}
                <DeskStatusLine />
              </DeskPageProvider>
            </DeskCommandsProvider>
          </AccountProvider>
        </EngineProvider>
      </AuthProvider>
    </MemoryRouter>
  );
}
