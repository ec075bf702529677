import { useEffect } from "react";
import type { ReactNode } from "react";
import { useAccount } from "../service/account/AccountProvider";
import { creditsSummary } from "../service/account/creditsSummary";
import { useSignInNotice } from "../service/session/NativeSignInProvider";
import { useAuth } from "../service/session/AuthProvider";
import { useMainScreenCommands } from "./useMainScreenCommands";

/** Polite sentences clear after this long. */
const politeSentenceMs = 12000;

const planNames: Record<string, string> = {
  free: "Free",
  starter: "Starter",
  plus: "Plus",
  pro: "Pro",
  student: "Student",
  teacher: "Teacher",
};

/** The account's plan and credits, plainly, until the status line and sidebar exist. */
function AccountSummary() {
  const account = useAccount();
  const credits = creditsSummary(account);
  if (account.status === "loading") return <p className="meta">Reading your account…</p>;
  if (account.account === null) return <p className="meta">Your account could not be read just now.</p>;
  return (
    <p className="main-screen__account" data-plan={account.account.plan}>
      <span>{planNames[account.account.plan] ?? account.account.plan} plan</span>
      {credits !== null && <span> · {credits.label}</span>}
      {credits?.refreshes !== undefined && <span> · {credits.refreshes}</span>}
    </p>
  );
}

/** The sign-in notice, said politely and cleared after 12 seconds. */
function SentenceLine() {
  const { notice, dismiss } = useSignInNotice();
  useEffect(() => {
    if (notice === null) return;
    const timer = setTimeout(() => dismiss(notice.key), politeSentenceMs);
    return () => clearTimeout(timer);
  }, [notice, dismiss]);
  return (
    <p className="main-screen__sentence" aria-live="polite">
      {notice?.text ?? ""}
    </p>
  );
}

/** The frame around every gated view. */
export function MainScreen({ children }: { children: ReactNode }) {
  const { signOut } = useAuth();
  useMainScreenCommands();
  return (
    <div className="main-screen">
      <header className="main-screen__head">
        <AccountSummary />
        <button type="button" className="main-screen__sign-out" onClick={() => void signOut()}>
          Sign out
        </button>
      </header>
      {children}
      <SentenceLine />
    </div>
  );
}
