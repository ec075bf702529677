import { useMemo } from "react";
import { useAccount } from "../../service/account/AccountProvider";
import { creditsSummary } from "../../service/account/creditsSummary";
import type { StatusInput } from "./statusFacts";

/** What the account adds to every status line: the credit balance and the loose-draft cap. */
export function useAccountFigures(): Pick<StatusInput, "credits" | "looseDraftCap"> {
  const account = useAccount();
  return useMemo(() => {
    const summary = creditsSummary(account);
    return {
      credits: summary === null ? undefined : { balance: summary.label, refreshes: summary.refreshes },
      looseDraftCap: account.account?.caps.looseDrafts ?? null,
    };
  }, [account]);
}
