import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setHostBridgeForTests } from "../../platform/host";
import type { DeskApi } from "../deskApi";
import { DeskApiError } from "../errors";
import { fakeRequestFunction, sentHeader, type RecordedRequest, type ScriptedAnswer } from "../fakeRequestFunction";
import { accountRecord } from "../recordFixtures";
import { routeTemplates } from "../routes";
import { AuthProvider } from "../session/AuthProvider";
import { fakeSessionHost, sessionRecord } from "../session/fakeSessionHost";
import { createSessionStore, type SessionStore } from "../session/sessionStore";
import { createSignInClient } from "../session/signInClient";
import { clearSession, readSession, writeSession } from "../session/tokenStore";
import { AccountProvider, apiFailureRecord, useAccount, useDeskApi, type ApiFailureRecord } from "./AccountProvider";

const origin = "http://localhost:3022";

let accountAnswer: ScriptedAnswer;
let requests: RecordedRequest[];
let store: SessionStore;
let failures: ApiFailureRecord[];
let api: DeskApi | null;

beforeEach(() => {
  setHostBridgeForTests(fakeSessionHost(sessionRecord("tok-1", "user-1")).bridge);
  accountAnswer = { status: 200, body: { ...accountRecord, plan: "plus", apiCapabilities: ["workshop"] } };
  failures = [];
  api = null;
  store = createSessionStore({
    vault: { read: readSession, write: writeSession, clear: clearSession },
    signIn: createSignInClient({ baseUrl: origin, request: fakeRequestFunction().fetchImpl }),
  });
});

afterEach(() => {
  cleanup();
  setHostBridgeForTests(null);
});

function AccountLine() {
  const account = useAccount();
  api = useDeskApi();
  return (
    <p data-testid="account">
      {account.status} {account.account?.plan ?? "none"} workshop:{account.capability("workshop")} share:
      {account.capability("share")}
      <button type="button" onClick={() => void account.refresh()}>
        refresh
      </button>
    </p>
  );
}

async function renderAccount(props: { deskReady?: boolean; onPull?: (listener: () => void) => () => void } = {}) {
  const fake = fakeRequestFunction(() => accountAnswer);
  requests = fake.requests;
  store.start();
  await waitFor(() => expect(store.getState().status).toBe("authed"));
  const view = (deskReady: boolean | undefined) => (
    <AuthProvider store={store}>
      <AccountProvider
        request={fake.fetchImpl}
        baseUrl={origin}
        recordApiFailure={(failure) => failures.push(failure)}
        deskReady={deskReady}
        onPull={props.onPull}
      >
        <AccountLine />
      </AccountProvider>
    </AuthProvider>
  );
  const rendered = render(view(props.deskReady));
  return { rerenderReady: (deskReady: boolean) => rendered.rerender(view(deskReady)) };
}

const line = () => screen.getByTestId("account").textContent;

describe("the account provider", () => {
  it("reads the account with the session's token when it opens", async () => {
    await renderAccount();
    expect(line()).toContain("loading none workshop:unknown share:unknown");
    await waitFor(() => expect(line()).toContain("ready plus workshop:available share:absent"));
    expect(requests).toHaveLength(1);
    expect(requests[0]?.url).toBe(`${origin}/api/v1/desk/account/`);
    expect(sentHeader(requests[0], "authorization")).toBe("Bearer tok-1");
  });

  it("waits for the desk session to be ready", async () => {
    const { rerenderReady } = await renderAccount({ deskReady: false });
    await act(async () => undefined);
    expect(requests).toHaveLength(0);
    rerenderReady(true);
    await waitFor(() => expect(line()).toContain("ready"));
  });

  it("asks for a throttled reload after each pull, and a forced one on refresh", async () => {
    let pulled: () => void = () => undefined;
    await renderAccount({
      onPull: (listener) => {
        pulled = listener;
        return () => undefined;
      },
    });
    await waitFor(() => expect(line()).toContain("ready"));
    act(() => pulled());
    expect(requests).toHaveLength(1);
    act(() => screen.getByRole("button", { name: "refresh" }).click());
    await waitFor(() => expect(requests).toHaveLength(2));
  });

  it("ends the session on a 401 to its token", async () => {
    accountAnswer = { status: 401, body: { error: { code: "unauthorized", message: "expired" } } };
    await renderAccount();
    await waitFor(() => expect(store.getState().status).toBe("anon"));
    expect(store.getState().error).toBe("Your session expired. Sign in again.");
    expect(line()).toContain("unavailable none");
  });

  it("records each failure for telemetry", async () => {
    accountAnswer = { status: 503, body: "<html>" };
    await renderAccount();
    await waitFor(() => expect(line()).toContain("unavailable"));
    expect(failures).toEqual([{ endpoint: "/api/v1/desk/account/", status: 503, errorKind: "http_5xx" }]);
  });

  it("binds its client to the session it opened with", async () => {
    await renderAccount();
    await waitFor(() => expect(line()).toContain("ready"));
    await act(() => store.signOut());
    const failure = await api!.getAccount().catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(DeskApiError);
    expect((failure as DeskApiError).code).toBe("unauthorized");
    expect(requests.filter((request) => request.url.endsWith("/account/"))).toHaveLength(1);
  });
});

describe("the api_failure record", () => {
  const audio = routeTemplates.audio;
  const account = routeTemplates.account;
  it.each<[string, DeskApiError, string, ApiFailureRecord | null]>([
    ["a missing audio file", new DeskApiError("not_found", { status: 404 }), audio, null],
    [
      "a failing audio request",
      new DeskApiError("server_error", { status: 500 }),
      audio,
      { endpoint: audio, status: 500, errorKind: "http_5xx" },
    ],
    [
      "another route's 404",
      new DeskApiError("not_found", { status: 404 }),
      account,
      { endpoint: account, status: 404, errorKind: "http_4xx" },
    ],
    ["no answer", new DeskApiError("timeout"), account, { endpoint: account, status: 0, errorKind: "timeout" }],
    [
      "a 401",
      new DeskApiError("unauthorized", { status: 401 }),
      account,
      { endpoint: account, status: 401, errorKind: "unauthorized" },
    ],
  ])("for %s", (_case, error, template, record) => {
    expect(apiFailureRecord(error, template)).toEqual(record);
  });
});

describe("outside the provider", () => {
  it.each([
    ["the account", () => useAccount(), "useAccount must be used inside <AccountProvider>"],
    ["the Desk API", () => useDeskApi(), "useDeskApi must be used inside <AccountProvider>"],
  ])("asking for %s fails with its message", (_case, ask, message) => {
    function Reader() {
      ask();
      return null;
    }
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    expect(() => render(<Reader />)).toThrow(message);
  });
});
