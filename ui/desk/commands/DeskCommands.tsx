import { createContext, useContext, useEffect, useRef, useState, type ReactNode } from "react";
import { createCommandBus, type CommandAction, type CommandBus, type CommandHandlers } from "./commandBus";
import type { CommandId } from "./commandIds";
import { createMenuStateStore, type MenuState, type MenuStateStore } from "./menuState";

// The signed-in desk's command bus and menu state, for as long as the desk is shown.

interface DeskCommandsValue {
  bus: CommandBus;
  menuState: MenuStateStore;
}

const DeskCommandsContext = createContext<DeskCommandsValue | null>(null);

export function DeskCommandsProvider({ children }: { children: ReactNode }) {
  const [value] = useState<DeskCommandsValue>(() => ({ bus: createCommandBus(), menuState: createMenuStateStore() }));
  return <DeskCommandsContext.Provider value={value}>{children}</DeskCommandsContext.Provider>;
}

export function useDeskCommands(): DeskCommandsValue {
  const value = useContext(DeskCommandsContext);
  if (value === null) throw new Error("useDeskCommands must be used inside <DeskCommandsProvider>");
  return value;
}

/**
 * Registers `handlers` on the bus while the calling view is mounted. A handler left undefined
 * is not registered, so its menu item is disabled. The registration changes only when the set
 * of handled commands or the priority does; each run calls the latest handler given.
 */
export function useCommandHandlers(handlers: CommandHandlers, priority = 0): void {
  const { bus } = useDeskCommands();
  const latest = useRef(handlers);
  useEffect(() => {
    latest.current = handlers;
  });
  const handled = (Object.keys(handlers) as CommandId[]).filter((id) => handlers[id] !== undefined).sort();
  const key = handled.join(",");
  useEffect(() => {
    if (key === "") return;
    const registered: CommandHandlers = {};
    for (const id of key.split(",") as CommandId[]) {
      const action: CommandAction = () => latest.current[id]?.();
      registered[id] = action;
    }
    return bus.register(registered, priority);
  }, [bus, key, priority]);
}

/** Publishes the caller's part of the menu state while it is mounted and whenever it changes. */
export function usePublishMenuState(owner: string, part: Partial<MenuState>): void {
  const { menuState } = useDeskCommands();
  const serialised = JSON.stringify(part);
  useEffect(() => menuState.publish(owner, JSON.parse(serialised) as Partial<MenuState>), [menuState, owner, serialised]);
}
