import { Button } from "../../controls";
import { useAccount } from "../../service/account/AccountProvider";
import { useAuth } from "../../service/session/AuthProvider";
import { useEngine } from "../session";
import "./accountFooter.css";

/** The foot of the sidebar: whether the desk reaches Kovani, and the way out of the account. */
export function AccountFooter() {
  const { signOut } = useAuth();
  const { online } = useEngine();
  const plan = useAccount().account?.plan;
  return (
    <footer className="sidebar-slot__account" data-plan={plan}>
      <span className="meta">{online ? "Online" : "Offline"}</span>
      <Button variant="quiet" size="small" className="sidebar-slot__sign-out" onPress={() => void signOut()}>
        Sign out
      </Button>
    </footer>
  );
}
