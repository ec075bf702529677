import {
  Menu as AriaMenu,
  MenuItem as AriaMenuItem,
  MenuTrigger,
  SubmenuTrigger,
  type MenuItemProps as AriaMenuItemProps,
  type MenuProps as AriaMenuProps,
} from "react-aria-components/Menu";
import { Popover, type Placement } from "react-aria-components/Popover";
import { Separator } from "react-aria-components/Separator";
import "./controls.css";

export { MenuTrigger, SubmenuTrigger };

export interface MenuProps<T> extends Omit<AriaMenuProps<T>, "className" | "style" | "render"> {
  /** Where the menu opens from its trigger; below, aligned to its start, unless given. */
  placement?: Placement;
  /** Distance from the trigger along the placement's side, in pixels (8 unless given). */
  offset?: number;
  /** Shift along the trigger's edge, in pixels. */
  crossOffset?: number;
  /** Whether the menu may move to the trigger's other side when it does not fit (it may, unless told). */
  shouldFlip?: boolean;
}

/**
 * A menu of actions, opened by the Button placed before it inside a
 * MenuTrigger. The arrow keys move between items, Enter or a press runs the
 * item's action (onAction receives its id) and closes the menu, Escape closes
 * it, and the focus goes back to the trigger.
 */
export function Menu<T extends object>({ placement = "bottom start", offset, crossOffset, shouldFlip, ...props }: MenuProps<T>) {
  // Passed only when given, so that what the trigger sets stands otherwise.
  const position = {
    ...(offset === undefined ? {} : { offset }),
    ...(crossOffset === undefined ? {} : { crossOffset }),
    ...(shouldFlip === undefined ? {} : { shouldFlip }),
  };
  return (
    <Popover className="popover" placement={placement} {...position}>
      <AriaMenu<T> {...props} className="menu" />
    </Popover>
  );
}

export interface MenuItemProps<T> extends Omit<AriaMenuItemProps<T>, "className" | "style" | "render"> {
  /** For an item whose action cannot be undone. */
  danger?: boolean;
}

/** One action of a Menu; give it an id for onAction, and textValue when its children are not plain text. */
export function MenuItem<T extends object>({ danger = false, ...props }: MenuItemProps<T>) {
  return <AriaMenuItem<T> {...props} className={danger ? "menu__item menu__item--danger" : "menu__item"} />;
}

/** A rule between groups of items. */
export function MenuSeparator() {
  return <Separator className="menu__separator" />;
}
