import type { RequestFunction } from "./request";

export interface RunningService {
  /** http://127.0.0.1:PORT */
  origin: string;
  /** The session token of the signed-in account. */
  token: string;
  /** Stops the service and removes its database. */
  stop(): Promise<void>;
}

/** Whether build/bin/kovani-server exists. */
export const serverBuilt: boolean;

/** Starts the service with one account of the given plan (default "free"), signed in. */
export function startSignedInService(plan?: string): Promise<RunningService>;

/** The request function over Node's own fetch, in the shape the host's client has. */
export const nodeRequest: RequestFunction;
