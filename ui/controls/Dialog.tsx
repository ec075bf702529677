import type { ReactNode } from "react";
import { Dialog as AriaDialog, DialogTrigger, Heading } from "react-aria-components/Dialog";
import { Modal, ModalOverlay } from "react-aria-components/Modal";
import "./controls.css";

export { DialogTrigger };

export interface DialogProps {
  /** The dialog's heading, which also names it for screen readers. */
  title: ReactNode;
  /** The body; a function receives `close`, for answers that settle the dialog. */
  children: ReactNode | ((close: () => void) => ReactNode);
  /** "alertdialog" for a question the writer must answer (a confirmation). */
  role?: "dialog" | "alertdialog";
  /**
   * A press outside closes it. Defaults to true for a dialog and false for an
   * alertdialog, whose answer should be chosen, not stumbled into.
   */
  isDismissable?: boolean;
  /** Open and close it from the view's state instead of a DialogTrigger. */
  isOpen?: boolean;
  onOpenChange?: (isOpen: boolean) => void;
  className?: string;
  /** Classes of the card that holds the dialog, for a view that places or sizes it. */
  modalClassName?: string;
}

/**
 * A modal dialog over the page. Focus moves into it when it opens (to a
 * control marked autoFocus, else to the dialog), stays inside while it is
 * open, and goes back to where it was when it closes; Escape closes it.
 * Place it inside a DialogTrigger next to its Button, or give it isOpen.
 */
export function Dialog({
  title,
  children,
  role = "dialog",
  isDismissable,
  isOpen,
  onOpenChange,
  className,
  modalClassName,
}: DialogProps) {
  // Only pass the controlled props when given: inside a DialogTrigger, the trigger owns the state.
  const controlled = isOpen === undefined ? {} : { isOpen, ...(onOpenChange === undefined ? {} : { onOpenChange }) };
  return (
    <ModalOverlay className="dialog-overlay" isDismissable={isDismissable ?? role === "dialog"} {...controlled}>
      <Modal className={modalClassName === undefined ? "dialog-modal" : `dialog-modal ${modalClassName}`}>
        <AriaDialog role={role} className={className === undefined ? "dialog" : `dialog ${className}`}>
          {({ close }) => (
            <>
              <Heading slot="title" className="dialog__title">
                {title}
              </Heading>
              {typeof children === "function" ? children(close) : children}
            </>
          )}
        </AriaDialog>
      </Modal>
    </ModalOverlay>
  );
}

/** The row of answers at the foot of a dialog, the expected one last. */
export function DialogActions({ children }: { children: ReactNode }) {
  return <div className="dialog__actions">{children}</div>;
}
