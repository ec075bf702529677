// The desk's controls, built on react-aria-components and styled with the
// tokens: views take their buttons, dialogs, menus and popovers from here.
export { Button, buttonClassName, type ButtonProps, type ButtonSize, type ButtonVariant } from "./Button";
export { Dialog, DialogActions, DialogTrigger, type DialogProps } from "./Dialog";
export { Menu, MenuItem, MenuSeparator, MenuTrigger, SubmenuTrigger, type MenuItemProps, type MenuProps } from "./Menu";
export { Popover, PopoverTrigger, type PopoverProps } from "./Popover";
