import { useRef, type Key } from "react";
import { Menu } from "react-aria-components/Menu";
import { Popover } from "react-aria-components/Popover";
import { Text } from "react-aria-components/Text";
import { MenuItem } from "../../controls";
import { capabilityGate } from "../../service/account/capabilities";
import { useAccount } from "../../service/account/AccountProvider";
import { useEngine } from "../session";
import { newMenuPoint } from "./newMenuPlacement";
import { useNewPiece } from "./useNewPiece";
import "./newMenu.css";

export const newMenuTexts = { label: "New", poem: "Poem", story: "Story", book: "Book" } as const;

export interface NewMenuProps {
  /** The New button that opened the menu, or null to open it at the fixed spot near the top left. */
  anchor: DOMRect | null;
  /** Called when the menu closes: an item chosen, Escape, or a press outside. */
  onClose: () => void;
  /** "Book": the caller opens the new-book dialog. */
  onNewBook: () => void;
}

/**
 * The New menu, open while it is mounted: "Poem" and "Story" start a loose
 * piece and open it with its title focused; "Book" asks for the new-book
 * dialog, and says why when books cannot be started now. The first item
 * that can be used takes the focus; the focus goes back where it was when
 * the menu closes.
 */
export function NewMenu({ anchor, onClose, onNewBook }: NewMenuProps) {
  const { online } = useEngine();
  const projects = useAccount().capability("projects");
  const { ready, create } = useNewPiece();
  const bookBlocked = capabilityGate(projects, online);
  const point = newMenuPoint(anchor);
  // The popover places itself against an element: a zero-size one at the menu's corner.
  const corner = useRef<HTMLSpanElement>(null);

  const disabled: string[] = [];
  if (!ready) disabled.push("poem", "story");
  if (bookBlocked !== null) disabled.push("book");

  const run = (key: Key) => {
    onClose();
    if (key === "book") onNewBook();
    else if (key === "poem" || key === "story") void create(key);
  };

  return (
    <>
      <span ref={corner} className="new-menu__corner" style={{ left: point.x, top: point.y }} aria-hidden="true" />
      <Popover
        className="popover new-menu"
        triggerRef={corner}
        isOpen
        onOpenChange={(isOpen) => {
          if (!isOpen) onClose();
        }}
        placement="bottom start"
        offset={0}
      >
        <Menu aria-label={newMenuTexts.label} className="menu" autoFocus="first" disabledKeys={disabled} onAction={run}>
          <MenuItem id="poem">{newMenuTexts.poem}</MenuItem>
          <MenuItem id="story">{newMenuTexts.story}</MenuItem>
          <MenuItem id="book" textValue={newMenuTexts.book}>
            <Text slot="label">{newMenuTexts.book}</Text>
            {bookBlocked !== null && (
              <Text slot="description" className="new-menu__reason">
                {bookBlocked}
              </Text>
            )}
          </MenuItem>
        </Menu>
      </Popover>
    </>
  );
}
