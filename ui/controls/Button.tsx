import type { Ref } from "react";
import { Button as AriaButton, type ButtonProps as AriaButtonProps } from "react-aria-components/Button";
import "./controls.css";

export type ButtonVariant = "standard" | "primary" | "quiet" | "danger";
export type ButtonSize = "regular" | "small";

export interface ButtonProps extends Omit<AriaButtonProps, "className" | "render" | "style"> {
  /** How much the button stands out: primary for the one expected answer, danger for what cannot be undone. */
  variant?: ButtonVariant;
  size?: ButtonSize;
  /** Classes of the view that places the button, added after the button's own. */
  className?: string;
  /** Native tooltip, e.g. why the button cannot be used right now. */
  title?: string;
  /** Set while the button's work runs; the view decides whether it also disables the button. */
  "aria-busy"?: boolean;
  ref?: Ref<HTMLButtonElement>;
}

/** The class list of a button of this variant and size, with the view's own classes last. */
export function buttonClassName(variant: ButtonVariant, size: ButtonSize, extra?: string): string {
  const classes = ["button"];
  if (variant !== "standard") classes.push(`button--${variant}`);
  if (size !== "regular") classes.push(`button--${size}`);
  if (extra) classes.push(extra);
  return classes.join(" ");
}

/**
 * The desk's button: a real <button> that runs onPress for the pointer, the
 * keyboard and a programmatic element.click() alike. It takes onPress, not
 * onClick, and isDisabled, not disabled.
 */
export function Button({
  variant = "standard",
  size = "regular",
  className,
  title,
  "aria-busy": busy,
  ref,
  ...props
}: ButtonProps) {
  return (
    <AriaButton
      {...props}
      ref={ref}
      className={buttonClassName(variant, size, className)}
      // The library passes on only its own attributes; these two are added to the element it renders.
      render={(domProps) => <button {...domProps} title={title} aria-busy={busy} />}
    />
  );
}
