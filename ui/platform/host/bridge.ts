import { hostEvents, hostOperations } from "./operations";
import type { HostEventName, HostEventPayload, HostOperationArgs, HostOperationName, HostOperationResult } from "./operations";

// The one place that touches the bridge the host injects before any page
// script runs. Everything else goes through the typed wrappers beside this
// file, which reject with bare code strings as the host does.

export interface HostBridge {
  /** Resolves with the JSON answer; rejects with a code or a descriptive text. */
  invoke(command: string, args?: object): Promise<unknown>;
  /** Returns a function that stops listening. */
  listen(event: string, handler: (payload: unknown) => void): () => void;
}

declare global {
  interface Window {
    kovaniHost?: HostBridge;
  }
}

/** The page runs outside the host (for example in a plain browser). */
export const hostUnavailable = "host_unavailable";
/** The host answered with something other than the operation's result. */
export const hostBadReply = "host_bad_reply";

let substitute: HostBridge | null = null;

/** Replaces the injected bridge (null restores it). Tests only. */
export function setHostBridgeForTests(bridge: HostBridge | null): void {
  substitute = bridge;
}

function currentBridge(): HostBridge | null {
  if (substitute !== null) return substitute;
  return typeof window === "undefined" ? null : (window.kovaniHost ?? null);
}

/** The code string of a bridge rejection, whatever shape it came in. */
export function hostErrorCode(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  return "unknown";
}

/**
 * Invokes a host command or shell operation. Rejects with a bare string: the
 * host's code, hostUnavailable, hostBadReply, or a text naming bad arguments.
 */
export async function invokeHost<N extends HostOperationName>(
  name: N,
  args: HostOperationArgs<N>,
): Promise<HostOperationResult<N>> {
  const bridge = currentBridge();
  if (bridge === null) throw hostUnavailable;

  const { args: argsSchema, result: resultSchema } = hostOperations[name];
  const checkedArgs = argsSchema.safeParse(args);
  if (!checkedArgs.success) {
    throw `bad arguments for ${name}: ${checkedArgs.error.issues.map((issue) => issue.message).join("; ")}`;
  }

  let answer: unknown;
  try {
    answer = await bridge.invoke(name, checkedArgs.data as object);
  } catch (reason) {
    throw hostErrorCode(reason);
  }
  const checkedAnswer = resultSchema.safeParse(answer);
  if (!checkedAnswer.success) throw hostBadReply;
  return checkedAnswer.data as HostOperationResult<N>;
}

/**
 * Calls handler with each payload of the event that matches its shape;
 * malformed payloads are dropped. Outside the host nothing ever arrives.
 */
export function listenHost<E extends HostEventName>(event: E, handler: (payload: HostEventPayload<E>) => void): () => void {
  const bridge = currentBridge();
  if (bridge === null) return () => {};
  const schema = hostEvents[event];
  return bridge.listen(event, (payload) => {
    const checked = schema.safeParse(payload);
    if (checked.success) handler(checked.data as HostEventPayload<E>);
  });
}
