import type { HostBridge } from "./bridge";

// An in-memory bridge for tests: commands answer from registered handlers
// (unknown ones reject "unknown_command", as the host does) and events are
// emitted by the test.

type CommandHandler = (args: Record<string, unknown>) => unknown;

export interface RecordedCall {
  command: string;
  args: Record<string, unknown>;
}

export class FakeHostBridge implements HostBridge {
  readonly calls: RecordedCall[] = [];
  private readonly handlers = new Map<string, CommandHandler>();
  private readonly listeners = new Map<string, Set<(payload: unknown) => void>>();

  /** Answers command with handler's return value (a throw becomes a rejection). */
  handle(command: string, handler: CommandHandler): this {
    this.handlers.set(command, handler);
    return this;
  }

  invoke(command: string, args: object = {}): Promise<unknown> {
    const recordedArgs = { ...(args as Record<string, unknown>) };
    this.calls.push({ command, args: recordedArgs });
    const handler = this.handlers.get(command);
    if (handler === undefined) return Promise.reject("unknown_command");
    try {
      return Promise.resolve(handler(recordedArgs));
    } catch (reason) {
      return Promise.reject(reason);
    }
  }

  listen(event: string, handler: (payload: unknown) => void): () => void {
    let handlers = this.listeners.get(event);
    if (handlers === undefined) {
      handlers = new Set();
      this.listeners.set(event, handlers);
    }
    // Wrapped so that the same function registered twice counts twice.
    const registration = (payload: unknown) => handler(payload);
    handlers.add(registration);
    return () => {
      handlers.delete(registration);
    };
  }

  emit(event: string, payload: unknown): void {
    for (const handler of Array.from(this.listeners.get(event) ?? [])) handler(payload);
  }

  listenerCount(event: string): number {
    return this.listeners.get(event)?.size ?? 0;
  }

  callsOf(command: string): RecordedCall[] {
    return this.calls.filter((call) => call.command === command);
  }
}
