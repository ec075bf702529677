import { useEffect, useRef, useState } from "react";
import type { FormEvent } from "react";
import { Navigate } from "react-router";
import { Button } from "../../controls";
import { buildSettings } from "../../platform/buildSettings";
import { NativeAuthError } from "./authErrors";
import { useAuth } from "./AuthProvider";
import { useNativeSignIn } from "./NativeSignInProvider";
import { OpeningFrame } from "./SessionGate";
import type { NativeSignInMethod } from "./signInContracts";

// The sign-in page: email and password here, or a sign-in link or Google in
// the writer's browser. The password is read from its field when the form
// is sent and goes into the request only; it is never held in state.

export const signInSentences = {
  rateLimited: "Too many sign-in requests just now — no link was sent. Give it a minute, or use your password.",
  startFailed: "That sign-in didn't complete. Nothing changed — try again, or use your password.",
  noPending: "That link was for a sign-in this app is no longer waiting on. Ask for a new one, or use your password.",
  keychain: "Signed in, but the desk couldn't keep the session. Try again.",
  linkNoLongerGood: "That sign-in link is no longer good. Ask for a new one, or sign in with your password.",
  emailFirst: "Type your email above first.",
  bothInBrowser: "Both open in your browser and bring you back here.",
  browserOpen: "Your browser is open. Finish there and you'll be brought back here.",
} as const;

export function linkSentSentence(email: string): string {
  return `The link is in your mail at ${email}. Open it on this computer and you'll be brought back here.`;
}

export function notWiredSentence(serviceHost: string): string {
  return `Magic link and Google sign-in are not available in the app yet — use your email and password, or set one at ${serviceHost}.`;
}

/** The sentence for a start that failed. */
export function startFailureSentence(error: unknown): string {
  if (error instanceof NativeAuthError && error.code === "rate_limited") {
    return error.serverMessage ?? signInSentences.rateLimited;
  }
  return signInSentences.startFailed;
}

/** The sentence for a failed hand-off that brought no message of its own. */
export function settleFailureSentence(code: string | null): string {
  if (code === "no_pending") return signInSentences.noPending;
  if (code === "keychain") return signInSentences.keychain;
  return signInSentences.linkNoLongerGood;
}

type Flow = { state: "idle" } | { state: "linkSent"; email: string } | { state: "browserOpen" };

const idle: Flow = { state: "idle" };

function serviceHost(): string {
  return new URL(buildSettings().apiBaseUrl).hostname;
}

export function SignInPage() {
  const { status, error, signIn, clearError } = useAuth();
  const native = useNativeSignIn();
  const { onSettled } = native;

  const [email, setEmail] = useState("");
  const [submitting, setSubmitting] = useState(false);
  const [starting, setStarting] = useState(false);
  const [flow, setFlow] = useState<Flow>(idle);
  const [browserMessage, setBrowserMessage] = useState<{ text: string } | null>(null);
  // Refs as well as state: two presses in one frame must not both pass.
  const submittingNow = useRef(false);
  const startingNow = useRef(false);
  const messageLine = useRef<HTMLParagraphElement>(null);

  useEffect(
    () =>
      onSettled((event) => {
        setFlow(idle);
        if (event.ok) return;
        clearError();
        setBrowserMessage({ text: event.message ?? settleFailureSentence(event.code) });
      }),
    [onSettled, clearError],
  );

  useEffect(() => {
    if (browserMessage !== null) messageLine.current?.focus();
  }, [browserMessage]);

  if (status === "authed") return <Navigate to="/" replace />;
  if (status === "loading") return <OpeningFrame />;

  const trimmedEmail = email.trim();
  const emailBlank = trimmedEmail === "";

  function onSubmit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    if (submittingNow.current) return;
    const password = new FormData(event.currentTarget).get("password");
    submittingNow.current = true;
    setSubmitting(true);
    setBrowserMessage(null);
    signIn(trimmedEmail, typeof password === "string" ? password : "")
      .catch(() => {
        // The session shows the failure's sentence.
      })
      .finally(() => {
        submittingNow.current = false;
        setSubmitting(false);
      });
  }

  function startInBrowser(method: NativeSignInMethod) {
    if (startingNow.current) return;
    if (method === "magic_link" && emailBlank) return;
    startingNow.current = true;
    setStarting(true);
    setBrowserMessage(null);
    clearError();
    const linkEmail = trimmedEmail;
    native
      .start(method, method === "magic_link" ? linkEmail : undefined)
      .then(
        () => setFlow(method === "magic_link" ? { state: "linkSent", email: linkEmail } : { state: "browserOpen" }),
        (reason: unknown) => {
          setFlow(idle);
          setBrowserMessage({ text: startFailureSentence(reason) });
        },
      )
      .finally(() => {
        startingNow.current = false;
        setStarting(false);
      });
  }

  function backToPassword() {
    native.cancel();
    setFlow(idle);
  }

  const message = error ?? browserMessage?.text ?? null;

  return (
    <main className="signin" data-route="sign-in">
      <section className="signin__card" aria-labelledby="signin-heading">
        <h1 id="signin-heading" className="signin__title">
          Kovani
        </h1>
        <p className="signin__lead">Sign in to sync your desk.</p>
        <form className="signin__form" onSubmit={onSubmit}>
          <label className="signin__field">
            <span>Email</span>
            <input
              type="email"
              name="email"
              autoComplete="email"
              // The writer's first keystroke on the page is their email.
              autoFocus
              required
              value={email}
              onChange={(event) => setEmail(event.target.value)}
            />
          </label>
          <label className="signin__field">
            <span>Password</span>
            <input type="password" name="password" autoComplete="current-password" required />
          </label>
          <Button type="submit" variant="primary" className="signin__submit" aria-busy={submitting}>
            {submitting ? "Signing in…" : "Sign in"}
          </Button>
        </form>
        <p className="signin__message" role="status" tabIndex={-1} ref={messageLine}>
          {message}
        </p>
        <hr className="signin__rule" />
        {!native.wired ? (
          <p className="signin__note meta">{notWiredSentence(serviceHost())}</p>
        ) : flow.state === "idle" ? (
          <div className="signin__browser">
            <p className="signin__note meta">{signInSentences.bothInBrowser}</p>
            <div className="signin__buttons">
              {/* aria-disabled rather than disabled: the link button stays reachable and says why it waits. */}
              <Button
                className="signin__way"
                aria-disabled={starting || emailBlank}
                aria-describedby={emailBlank ? "signin-email-first" : undefined}
                onPress={() => startInBrowser("magic_link")}
              >
                Send me a sign-in link
              </Button>
              <Button className="signin__way" aria-disabled={starting} onPress={() => startInBrowser("google")}>
                Continue with Google
              </Button>
            </div>
            {emailBlank && (
              <p id="signin-email-first" className="signin__hint meta">
                {signInSentences.emailFirst}
              </p>
            )}
          </div>
        ) : (
          <div className="signin__browser">
            <p className="signin__note">
              {flow.state === "linkSent" ? linkSentSentence(flow.email) : signInSentences.browserOpen}
            </p>
            <Button className="signin__way" onPress={backToPassword}>
              Use a password instead
            </Button>
          </div>
        )}
      </section>
    </main>
  );
}
