import { Link, useMatch } from "react-router";
import { displayTitle } from "../../sync";
import { deskPath, routePaths } from "../routePaths";
import { useEngine } from "../session";

/** The pieces on the desk, newest first, until the library's sidebar takes this slot. */
export function SidebarList({ onOpen }: { onOpen?: () => void }) {
  const { documents } = useEngine();
  const open = useMatch(routePaths.desk)?.params.localId ?? null;
  const listed = documents.filter((doc) => doc.deletedAt == null);
  return (
    <nav className="sidebar" aria-label="Your drafts">
      <Link className="sidebar__home" to={routePaths.home} onClick={onOpen}>
        Your desk
      </Link>
      <ul className="sidebar__pieces">
        {listed.map((doc) => (
          <li key={doc.localId}>
            <Link
              to={deskPath(doc.localId)}
              data-sidebar-row=""
              data-local-id={doc.localId}
              data-sync-state={doc.syncState}
              aria-current={doc.localId === open ? "page" : undefined}
              onClick={onOpen}
            >
              {displayTitle(doc.title)}
            </Link>
          </li>
        ))}
      </ul>
    </nav>
  );
}
