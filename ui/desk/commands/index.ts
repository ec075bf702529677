// The desk's commands: the bus the menu, the shortcuts and buttons run them through, and the
// menu state the desk's views publish.
export { commandIds, commandsComingSoon, isCommandId, type CommandId } from "./commandIds";
export { createCommandBus, type CommandAction, type CommandBus, type CommandHandlers } from "./commandBus";
export {
  createMenuStateStore,
  defaultMenuState,
  type MenuLabel,
  type MenuState,
  type MenuStateStore,
  type MenuTheme,
} from "./menuState";
export { DeskCommandsProvider, useCommandHandlers, useDeskCommands, usePublishMenuState } from "./DeskCommands";
