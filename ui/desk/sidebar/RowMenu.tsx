import { Text } from "react-aria-components/Text";
import { Button, Menu, MenuItem, MenuSeparator, MenuTrigger, SubmenuTrigger } from "../../controls";
import { SUBMENU_OVERLAP, type MenuPosition } from "./menuPlacement";
import type { RowMenuAction, RowMenuItem } from "./rowMenus";

export interface RowMenuProps {
  /** Names the menu: what it acts on. */
  label: string;
  items: readonly RowMenuItem[];
  /** The menu's top-left corner in the window. */
  position: MenuPosition;
  onAction: (action: RowMenuAction) => void;
  onClose: () => void;
}

function itemContent(entry: RowMenuItem) {
  if (!entry.disabled || entry.reason === null) return entry.label;
  return (
    <span className="row-menu__entry">
      <Text slot="label">{entry.label}</Text>
      <Text slot="description" className="row-menu__reason">
        {entry.reason}
      </Text>
    </span>
  );
}

/** The menu's items, each after its rule when it has one; an item with a submenu opens it. */
function menuEntries(items: readonly RowMenuItem[], onAction: (action: RowMenuAction) => void) {
  return items.flatMap((entry) => {
    const action = entry.action;
    const plain = (
      <MenuItem
        key={entry.id}
        id={entry.id}
        textValue={entry.label}
        isDisabled={entry.disabled}
        onAction={action === null ? undefined : () => onAction(action)}
      >
        {itemContent(entry)}
      </MenuItem>
    );
    const shown =
      entry.submenu !== null && !entry.disabled ? (
        <SubmenuTrigger key={entry.id}>
          {plain}
          <Menu
            aria-label={entry.label}
            placement="end top"
            offset={-SUBMENU_OVERLAP}
            crossOffset={-SUBMENU_OVERLAP}
            shouldFocusWrap
          >
            {menuEntries(entry.submenu, onAction)}
          </Menu>
        </SubmenuTrigger>
      ) : (
        plain
      );
    return entry.separated ? [<MenuSeparator key={`${entry.id}-rule`} />, shown] : [shown];
  });
}

/**
 * A row's menu, open at a point. It opens with the first item that can be used focused; the
 * arrow keys move between usable items and wrap; Escape, a press outside or a chosen item close
 * it, and the focus goes back to where it was.
 */
export function RowMenu({ label, items, position, onAction, onClose }: RowMenuProps) {
  return (
    <MenuTrigger
      isOpen
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
    >
      {/* The menu is placed against this empty spot; it is no control of its own. */}
      <span className="row-menu__anchor" style={{ left: position.left, top: position.top }}>
        <Button excludeFromTabOrder aria-label={label} className="row-menu__anchor-button" />
      </span>
      <Menu aria-label={label} autoFocus="first" shouldFocusWrap offset={0} shouldFlip={false}>
        {menuEntries(items, onAction)}
      </Menu>
    </MenuTrigger>
  );
}
