import type { ReactNode } from "react";
import { Dialog as AriaDialog, DialogTrigger } from "react-aria-components/Dialog";
import { Popover as AriaPopover, type Placement } from "react-aria-components/Popover";
import "./controls.css";

/** Opens a Popover from the Button placed before it. */
export { DialogTrigger as PopoverTrigger };

export interface PopoverProps {
  /** Names the popover for screen readers; it has no heading of its own. */
  "aria-label": string;
  /** The content; a function receives `close`, for a choice that settles it. */
  children: ReactNode | ((close: () => void) => ReactNode);
  /** Where it opens from its trigger; below, aligned to its start, unless given. */
  placement?: Placement;
  className?: string;
}

/**
 * A small panel beside the control that opened it (a PopoverTrigger's
 * Button). The focus moves into it, Escape or a press outside closes it, and
 * the focus goes back to the trigger. Unlike a Dialog, the page is not
 * dimmed, but Tab still stays inside until it closes.
 */
export function Popover({ "aria-label": label, children, placement = "bottom start", className }: PopoverProps) {
  return (
    <AriaPopover className="popover" placement={placement}>
      <AriaDialog aria-label={label} className={className === undefined ? "popover__content" : `popover__content ${className}`}>
        {({ close }) => (typeof children === "function" ? children(close) : children)}
      </AriaDialog>
    </AriaPopover>
  );
}
