import type { CommandId } from "./commandIds";

// Views register the commands they can perform; the menu, the shortcuts and a few buttons run
// them by name. Of the registrations that handle a command, the highest priority wins, and
// between equal priorities the latest: so the open editor (priority 1) overrides the main
// screen (priority 0) while it exists, and a view mounted later overrides one mounted earlier.

export type CommandAction = () => unknown;
export type CommandHandlers = Partial<Record<CommandId, CommandAction>>;

export interface CommandBus {
  /** Adds a registration; the answer removes it. */
  register(handlers: CommandHandlers, priority?: number): () => void;
  /** Runs the chosen action; its failure is swallowed (views report their own failures). */
  run(id: CommandId): void;
  /** Runs the chosen action and waits for it, passing its failure on. */
  runAsync(id: CommandId): Promise<void>;
  has(id: CommandId): boolean;
  /** Told after every registration and removal, so that the menu can follow. */
  subscribe(listener: () => void): () => void;
}

interface Registration {
  handlers: CommandHandlers;
  priority: number;
  sequence: number;
}

export function createCommandBus(): CommandBus {
  const registrations = new Set<Registration>();
  const listeners = new Set<() => void>();
  let sequence = 0;

  const changed = () => {
    for (const listener of [...listeners]) listener();
  };

  function chosen(id: CommandId): CommandAction | null {
    let best: Registration | null = null;
    for (const registration of registrations) {
      if (registration.handlers[id] === undefined) continue;
      if (
        best === null ||
        registration.priority > best.priority ||
        (registration.priority === best.priority && registration.sequence > best.sequence)
      ) {
        best = registration;
      }
    }
    return best?.handlers[id] ?? null;
  }

  return {
    register(handlers, priority = 0) {
      const registration: Registration = { handlers, priority, sequence: ++sequence };
      registrations.add(registration);
      changed();
      return () => {
        if (registrations.delete(registration)) changed();
      };
    },
    run(id) {
      const action = chosen(id);
      if (action === null) return;
      try {
        void Promise.resolve(action()).catch(() => undefined);
      } catch {
        // A failed command says so in its own view.
      }
    },
    async runAsync(id) {
      const action = chosen(id);
      if (action !== null) await action();
    },
    has: (id) => chosen(id) !== null,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
