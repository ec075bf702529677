import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MemoryRouter, Route, Routes } from "react-router";
import { setHostBridgeForTests } from "../../platform/host";
import { fakeRequestFunction, type RecordedRequest, type ScriptedAnswer } from "../fakeRequestFunction";
import type { RequestFunction } from "../request";
import { AuthError, NativeAuthError } from "./authErrors";
import { AuthProvider } from "./AuthProvider";
import { fakeSessionHost, sessionRecord, type FakeSessionHost } from "./fakeSessionHost";
import { NativeSignInProvider, type DeepLinkSource } from "./NativeSignInProvider";
import { platformCrypto, type WebCrypto } from "./proofKey";
import { createSessionStore } from "./sessionStore";
import { createSignInClient } from "./signInClient";
import { settleFailureSentence, SignInPage, startFailureSentence } from "./SignInPage";
import { clearSession, readSession, writeSession } from "./tokenStore";

const origin = "http://localhost:3022";
const googleUrl = `${origin}/api/v1/auth/native/google/?flow=f1`;
const callback = "kovani://auth/callback?code=codeAAAAAAAAAAAAAAAA";

const sentences = {
  wrongPassword: "That email and password did not match an account.",
  notWired:
    "Magic link and Google sign-in are not available in the app yet — use your email and password, or set one at localhost.",
  both: "Both open in your browser and bring you back here.",
  emailFirst: "Type your email above first.",
  browserOpen: "Your browser is open. Finish there and you'll be brought back here.",
  startFailed: "That sign-in didn't complete. Nothing changed — try again, or use your password.",
  rateLimited: "Too many sign-in requests just now — no link was sent. Give it a minute, or use your password.",
  noPending: "That link was for a sign-in this app is no longer waiting on. Ask for a new one, or use your password.",
  noLongerGood: "That sign-in link is no longer good. Ask for a new one, or sign in with your password.",
  keychain: "Signed in, but the desk couldn't keep the session. Try again.",
};

let host: FakeSessionHost;
let answers: Record<string, ScriptedAnswer>;
let requests: RecordedRequest[];
let hold: Promise<void> | null;
let opened: string[];
let deepLinkHandlers: Set<(url: string) => void>;

function answerFor(request: RecordedRequest): ScriptedAnswer {
  const route = Object.keys(answers).find((path) => request.url.endsWith(path));
  return route === undefined ? { status: 404 } : answers[route]!;
}

beforeEach(() => {
  host = fakeSessionHost();
  setHostBridgeForTests(host.bridge);
  answers = {
    "/api/auth/sign-in/email/": { status: 200, headers: [["set-auth-token", "tok-1"]], body: { user: { id: "user-1" } } },
    "/api/auth/sign-out/": { status: 200, body: { success: true } },
    "/api/v1/auth/native/start/": { status: 200, body: { method: "google", browserUrl: googleUrl } },
    "/api/v1/auth/native/exchange/": {
      status: 200,
      headers: [["set-auth-token", "tok-native"]],
      body: { user: { id: "user-7" } },
    },
  };
  hold = null;
  opened = [];
  deepLinkHandlers = new Set();
});

afterEach(() => {
  cleanup();
  setHostBridgeForTests(null);
});

interface PageOptions {
  launchUrl?: string | null;
  hostAnswers?: boolean;
  crypto?: WebCrypto | null;
}

function renderPage({ launchUrl = null, hostAnswers = true, crypto = platformCrypto() }: PageOptions = {}) {
  const fake = fakeRequestFunction(answerFor);
  requests = fake.requests;
  // Requests wait while `hold` is set, so a test can look at the page mid-request.
  const request: RequestFunction = async (url, init) => {
    if (hold !== null) await hold;
    return fake.fetchImpl(url, init);
  };
  const store = createSessionStore({
    vault: { read: readSession, write: writeSession, clear: clearSession },
    signIn: createSignInClient({ baseUrl: origin, request }),
  });
  const deepLinks: DeepLinkSource = {
    current: () => (hostAnswers ? Promise.resolve(launchUrl) : Promise.reject("host_unavailable")),
    subscribe: (handler) => {
      deepLinkHandlers.add(handler);
      return () => deepLinkHandlers.delete(handler);
    },
  };
  render(
    <MemoryRouter initialEntries={["/sign-in"]}>
      <AuthProvider store={store}>
        <NativeSignInProvider
          crypto={crypto}
          deepLinks={deepLinks}
          request={request}
          baseUrl={origin}
          openUrl={async (url) => {
            opened.push(url);
          }}
        >
          <Routes>
            <Route path="/sign-in" element={<SignInPage />} />
            <Route path="/" element={<p>the desk</p>} />
          </Routes>
        </NativeSignInProvider>
      </AuthProvider>
    </MemoryRouter>,
  );
  return store;
}

function deliver(url: string) {
  act(() => {
    for (const handler of Array.from(deepLinkHandlers)) handler(url);
  });
}

function holdRequests(): () => Promise<void> {
  let release!: () => void;
  hold = new Promise((resolve) => (release = resolve));
  return async () => {
    hold = null;
    await act(async () => release());
  };
}

const messageLine = () => document.querySelector(".signin__message");
const linkButton = () => screen.getByRole("button", { name: "Send me a sign-in link" });
const googleButton = () => screen.getByRole("button", { name: "Continue with Google" });
const startRequests = () => requests.filter((request) => request.url.endsWith("/native/start/"));

function typeEmail(email: string) {
  fireEvent.change(screen.getByLabelText("Email"), { target: { value: email } });
}

function submit(email: string, password: string) {
  typeEmail(email);
  fireEvent.change(screen.getByLabelText("Password"), { target: { value: password } });
  fireEvent.submit(screen.getByRole("button", { name: "Sign in" }).closest("form")!);
}

describe("the sign-in page with email and password", () => {
  it("shows its heading, lines and fields", async () => {
    renderPage();
    expect(await screen.findByRole("heading", { name: "Kovani" })).toBeTruthy();
    expect(screen.getByText("Sign in to sync your desk.")).toBeTruthy();
    expect(screen.getByLabelText("Email").getAttribute("type")).toBe("email");
    expect(screen.getByLabelText("Password").getAttribute("type")).toBe("password");
    expect(screen.getByLabelText("Email").hasAttribute("required")).toBe(true);
    expect(screen.getByLabelText("Password").hasAttribute("required")).toBe(true);
    // The caret waits in the email field.
    expect(document.activeElement).toBe(screen.getByLabelText("Email"));
  });

  it("signs in with the trimmed email and the password as typed, then leaves for the desk", async () => {
    const store = renderPage();
    await screen.findByLabelText("Email");
    submit("  writer@example.com ", " pw with spaces ");
    expect(await screen.findByText("the desk")).toBeTruthy();
    expect(requests[0]?.body).toEqual({ email: "writer@example.com", password: " pw with spaces " });
    expect(store.getState().status).toBe("authed");
    expect(host.vault.secret).toBe(sessionRecord("tok-1", "user-1"));
  });

  it("reads Signing in… while the request runs and sends only one request for two submits", async () => {
    renderPage();
    await screen.findByLabelText("Email");
    const release = holdRequests();
    submit("writer@example.com", "pw");
    const busy = await screen.findByRole("button", { name: "Signing in…" });
    expect(busy.getAttribute("aria-busy")).toBe("true");
    fireEvent.submit(busy.closest("form")!);
    await release();
    await screen.findByText("the desk");
    expect(requests.filter((request) => request.url.endsWith("/sign-in/email/"))).toHaveLength(1);
  });

  it("shows the session's sentence for a wrong password", async () => {
    answers["/api/auth/sign-in/email/"] = { status: 401 };
    renderPage();
    await screen.findByLabelText("Email");
    submit("writer@example.com", "wrong");
    await waitFor(() => expect(messageLine()?.textContent).toBe(sentences.wrongPassword));
    expect(screen.getByRole("button", { name: "Sign in" })).toBeTruthy();
  });

  it("shows the vault's sentence when the token cannot be kept", async () => {
    host.bridge.handle("token_set", () => Promise.reject("keychain_denied"));
    renderPage();
    await screen.findByLabelText("Email");
    submit("writer@example.com", "pw");
    await waitFor(() =>
      expect(messageLine()?.textContent).toBe("Kovani could not use the system keychain — access was refused."),
    );
    expect(screen.queryByText("the desk")).toBeNull();
  });

  it("sends a writer who is already signed in to the desk", async () => {
    host.vault.secret = sessionRecord("tok-9", "user-9");
    renderPage();
    expect(await screen.findByText("the desk")).toBeTruthy();
  });
});

describe("the browser ways", () => {
  it("offers only a note where the app's URL scheme is not served", async () => {
    renderPage({ hostAnswers: false });
    expect(await screen.findByText(sentences.notWired)).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Continue with Google" })).toBeNull();
  });

  it("offers only the note, with a warning, where the page has no SHA-256", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    renderPage({ crypto: null });
    expect(await screen.findByText(sentences.notWired)).toBeTruthy();
    expect(warn).toHaveBeenCalledWith("native-auth: subtle crypto unavailable");
  });

  it("marks the link button unavailable until an email is typed", async () => {
    renderPage();
    expect(await screen.findByText(sentences.both)).toBeTruthy();
    expect(linkButton().getAttribute("aria-disabled")).toBe("true");
    const hint = screen.getByText(sentences.emailFirst);
    expect(linkButton().getAttribute("aria-describedby")).toBe(hint.id);
    fireEvent.click(linkButton());
    expect(startRequests()).toHaveLength(0);

    typeEmail("writer@example.com");
    expect(linkButton().getAttribute("aria-disabled")).toBe("false");
    expect(screen.queryByText(sentences.emailFirst)).toBeNull();
  });

  it("sends a sign-in link and says where it went; a password brings the buttons back", async () => {
    answers["/api/v1/auth/native/start/"] = { status: 200, body: { method: "magic_link", sent: true } };
    renderPage();
    await screen.findByText(sentences.both);
    typeEmail(" writer@example.com ");
    fireEvent.click(linkButton());
    expect(
      await screen.findByText(
        "The link is in your mail at writer@example.com. Open it on this computer and you'll be brought back here.",
      ),
    ).toBeTruthy();
    expect(startRequests()[0]?.body).toMatchObject({ method: "magic_link", email: "writer@example.com" });

    fireEvent.click(screen.getByRole("button", { name: "Use a password instead" }));
    expect(await screen.findByText(sentences.both)).toBeTruthy();
    // The cancelled sign-in keeps no verifier.
    deliver(callback);
    await waitFor(() => expect(messageLine()?.textContent).toBe(sentences.noPending));
  });

  it("opens the browser for Google and lets one start run at a time", async () => {
    renderPage();
    await screen.findByText(sentences.both);
    typeEmail("writer@example.com");
    const release = holdRequests();
    fireEvent.click(googleButton());
    await waitFor(() => expect(googleButton().getAttribute("aria-disabled")).toBe("true"));
    expect(linkButton().getAttribute("aria-disabled")).toBe("true");
    fireEvent.click(googleButton());
    fireEvent.click(linkButton());
    await release();
    expect(await screen.findByText(sentences.browserOpen)).toBeTruthy();
    expect(startRequests()).toHaveLength(1);
    expect(opened).toEqual([googleUrl]);
  });

  it("signs in when the callback comes back, and leaves for the desk", async () => {
    const store = renderPage();
    await screen.findByText(sentences.both);
    fireEvent.click(googleButton());
    await screen.findByText(sentences.browserOpen);
    deliver(callback);
    expect(await screen.findByText("the desk")).toBeTruthy();
    expect(store.getState()).toMatchObject({ status: "authed", userId: "user-7" });
    expect(host.vault.secret).toBe(sessionRecord("tok-native", "user-7"));
  });

  it.each([
    ["another origin", "https://evil.example/api/v1/auth/native/google/?flow=f1"],
    ["another path of the service", `${origin}/account/`],
  ])("opens nothing for a browser URL on %s", async (_case, browserUrl) => {
    answers["/api/v1/auth/native/start/"] = { status: 200, body: { method: "google", browserUrl } };
    renderPage();
    await screen.findByText(sentences.both);
    fireEvent.click(googleButton());
    await waitFor(() => expect(messageLine()?.textContent).toBe(sentences.startFailed));
    expect(opened).toEqual([]);
    expect(screen.getByText(sentences.both)).toBeTruthy();
  });

  it.each<[string, ScriptedAnswer, string]>([
    [
      "with the service's message",
      { status: 429, body: { error: { code: "rate_limited", message: "Hold on a minute." } } },
      "Hold on a minute.",
    ],
    ["without one", { status: 429 }, sentences.rateLimited],
  ])("says a rate-limited start %s", async (_case, answer, sentence) => {
    answers["/api/v1/auth/native/start/"] = answer;
    renderPage();
    await screen.findByText(sentences.both);
    fireEvent.click(googleButton());
    await waitFor(() => expect(messageLine()?.textContent).toBe(sentence));
  });

  it("answers a launch link of no sign-in in this run, and moves focus to the message", async () => {
    renderPage({ launchUrl: callback });
    await waitFor(() => expect(messageLine()?.textContent).toBe(sentences.noPending));
    // Focus follows the message once it is drawn.
    await waitFor(() => expect(document.activeElement).toBe(messageLine()));
    expect(requests).toHaveLength(0);
  });

  it("says a refused exchange, replacing the session's message, and can start again", async () => {
    answers["/api/auth/sign-in/email/"] = { status: 401 };
    answers["/api/v1/auth/native/exchange/"] = { status: 400, body: { error: { code: "handoff_expired", message: "x" } } };
    renderPage();
    await screen.findByText(sentences.both);
    submit("writer@example.com", "wrong");
    await waitFor(() => expect(messageLine()?.textContent).toBe(sentences.wrongPassword));

    fireEvent.click(googleButton());
    await screen.findByText(sentences.browserOpen);
    deliver(callback);
    await waitFor(() => expect(messageLine()?.textContent).toBe(sentences.noLongerGood));
    expect(screen.getByText(sentences.both)).toBeTruthy();

    fireEvent.click(googleButton());
    expect(await screen.findByText(sentences.browserOpen)).toBeTruthy();
    expect(startRequests()).toHaveLength(2);
  });

  it("shows the vault's sentence when the exchanged token cannot be kept", async () => {
    host.bridge.handle("token_set", () => Promise.reject("keychain_unavailable"));
    renderPage();
    await screen.findByText(sentences.both);
    fireEvent.click(googleButton());
    await screen.findByText(sentences.browserOpen);
    deliver(callback);
    await waitFor(() => expect(messageLine()?.textContent).toBe("The system keychain is not available right now."));
  });
});

describe("sentences of the browser ways", () => {
  it.each<[string, unknown, string]>([
    ["a rate limit with a message", new NativeAuthError("rate_limited", 429, "Later."), "Later."],
    ["a rate limit without one", new NativeAuthError("rate_limited", 429, null), sentences.rateLimited],
    ["a refused request", new NativeAuthError("invalid_request"), sentences.startFailed],
    ["an unwired controller", new Error("native_auth_unavailable"), sentences.startFailed],
    ["another error", new AuthError("network"), sentences.startFailed],
  ])("a start failing with %s", (_case, error, sentence) => {
    expect(startFailureSentence(error)).toBe(sentence);
  });

  it.each<[string | null, string]>([
    ["no_pending", sentences.noPending],
    ["keychain", sentences.keychain],
    ["handoff_expired", sentences.noLongerGood],
    ["network", sentences.noLongerGood],
    [null, sentences.noLongerGood],
  ])("a hand-off failing with %s and no message", (code, sentence) => {
    expect(settleFailureSentence(code)).toBe(sentence);
  });
});
