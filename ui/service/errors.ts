import { z } from "zod";
import { identifierSchema, revisionSchema } from "./contracts/scalars";
import type { RouteDefinition } from "./routes";

// The service's error envelope with its closed list of codes; the one
// closed failure of a call to the service; and two of its views: DeskApiError
// for the Desk API, TransportError for the sync transport (the sign-in
// errors are the session's, beside it).

/** Every code a refusal of the service may carry. */
export const serviceErrorCodes = [
  "unauthorized",
  "not_found",
  "invalid_request",
  "payload_too_large",
  "rate_limited",
  "mint_bound",
  "server_error",
  "insufficient_credits",
  "plan_required",
  "capped",
  "in_flight",
  "unsupported_kind",
  "retry_later",
  "not_poem_like",
  "published_work",
  "order_stale",
  "empty_draft",
  "not_eligible",
  "handoff_expired",
  "rev_stale",
  "in_trashed_book",
  "not_available",
  "apple_rejected",
  "gone_forever",
  "publishing_closed",
  "publishing_off",
  "social_off",
  "try_used",
  "sign_in_required",
] as const;
export type ServiceErrorCode = (typeof serviceErrorCodes)[number];

/** Which plan limit a `capped` refusal hit. */
export const planCaps = ["looseDrafts", "projects", "manualVersions"] as const;
export type PlanCap = (typeof planCaps)[number];

export const errorEnvelopeSchema = z.object({
  error: z.object({
    code: z.enum(serviceErrorCodes),
    message: z.string(),
    cap: z.enum(planCaps).optional(),
    reason: z.string().max(40).optional(),
    cost: z.int().positive().optional(),
    projectId: identifierSchema.optional(),
    rev: revisionSchema.optional(),
    field: z.string().max(40).optional(),
    line: z.int().positive().optional(),
  }),
});
export type ErrorEnvelope = z.infer<typeof errorEnvelopeSchema>["error"];

/** The envelope of a refused request, or null when the body is not one (a code outside the list included). */
export function readEnvelope(body: unknown): ErrorEnvelope | null {
  const parsed = errorEnvelopeSchema.safeParse(body);
  return parsed.success ? parsed.data.error : null;
}

/**
 * Why a call to the service did not give the answer its route promises. The
 * list is closed: every adapter turns each kind into its own error.
 */
export type ServiceFailure =
  /** Nothing was sent: a route that carries the token found none. */
  | { kind: "no_token" }
  /** Nothing was sent: a path identifier, the query or the body failed its schema. */
  | { kind: "invalid_request"; cause?: unknown }
  /** Sent, and no complete answer came: the time-out fired or the request was cancelled. */
  | { kind: "timeout" }
  /** Sent, and the connection failed. */
  | { kind: "network" }
  /**
   * Answered with a status the route does not take. The envelope is null when
   * the body is not one, and for a download, whose body is not read.
   */
  | { kind: "refused"; status: number; envelope: ErrorEnvelope | null; retryAfterMs: number | null }
  /** A status of success with a body that is not JSON. */
  | { kind: "malformed"; status: number }
  /** A status of success with a body that fails the answer's schema. */
  | { kind: "contract"; status: number; cause: unknown };

/** The codes the layers give a failure themselves, besides the service's. */
export type DeskApiErrorCode = ServiceErrorCode | "network" | "timeout" | "unknown";

const retryableCodes: readonly string[] = ["network", "timeout", "rate_limited", "retry_later", "server_error"];

export interface DeskApiErrorDetails {
  /** Null when no response was received or nothing was sent. */
  status?: number | null;
  retryAfterMs?: number | null;
  cap?: PlanCap | null;
  reason?: string | null;
  projectId?: number | null;
  field?: string | null;
  rev?: number | null;
  line?: number | null;
}

/** The failure of every Desk API call. Its message is its code. */
export class DeskApiError extends Error {
  override readonly name = "DeskApiError";
  readonly code: DeskApiErrorCode;
  readonly status: number | null;
  /** Whether trying again later may succeed; the layers never retry by themselves. */
  readonly retryable: boolean;
  readonly retryAfterMs: number | null;
  readonly cap: PlanCap | null;
  readonly reason: string | null;
  readonly projectId: number | null;
  readonly field: string | null;
  readonly rev: number | null;
  readonly line: number | null;

  constructor(code: DeskApiErrorCode, details: DeskApiErrorDetails = {}, options?: { cause?: unknown }) {
    super(code, options);
    this.code = code;
    this.status = details.status ?? null;
    this.retryable = retryableCodes.includes(code) || (this.status !== null && this.status >= 500);
    this.retryAfterMs = details.retryAfterMs ?? null;
    this.cap = details.cap ?? null;
    this.reason = details.reason ?? null;
    this.projectId = details.projectId ?? null;
    this.field = details.field ?? null;
    this.rev = details.rev ?? null;
    this.line = details.line ?? null;
  }
}

/** The code of a refusal without a readable envelope. */
function codeOfStatus(status: number): DeskApiErrorCode {
  if (status === 401) return "unauthorized";
  if (status >= 500) return "server_error";
  return "unknown";
}

/** The code of a refused download, which is read by status alone. */
function codeOfFileStatus(status: number): DeskApiErrorCode {
  if (status === 404) return "not_found";
  if (status === 400) return "invalid_request";
  return codeOfStatus(status);
}

/** The Desk API's view of a failure of route: a download's refusal is read by status alone. */
export function deskApiErrorOf(failure: ServiceFailure, route: Pick<RouteDefinition, "answer" | "envelope">): DeskApiError {
  switch (failure.kind) {
    case "no_token":
      return new DeskApiError("unauthorized");
    case "invalid_request": {
      const { cause } = failure;
      return new DeskApiError("invalid_request", {}, cause === undefined ? undefined : { cause });
    }
    case "timeout":
    case "network":
      return new DeskApiError(failure.kind);
    case "malformed":
      return new DeskApiError("unknown", { status: failure.status });
    case "contract":
      return new DeskApiError("unknown", { status: failure.status }, { cause: failure.cause });
    case "refused": {
      const { status, envelope, retryAfterMs } = failure;
      const details: DeskApiErrorDetails = { status, retryAfterMs };
      if (envelope === null) {
        return new DeskApiError(route.answer === "file" ? codeOfFileStatus(status) : codeOfStatus(status), details);
      }
      details.cap = envelope.cap;
      details.reason = envelope.reason;
      if ((route.envelope ?? "all") === "all") {
        details.projectId = envelope.projectId;
        details.field = envelope.field;
        details.rev = envelope.rev;
        details.line = envelope.line;
      }
      return new DeskApiError(envelope.code, details);
    }
  }
}

export const transportErrorKinds = ["network", "timeout", "unauthorized", "http_4xx", "http_5xx", "unknown"] as const;
export type TransportErrorKind = (typeof transportErrorKinds)[number];

/** The failure of the sync transport. */
export class TransportError extends Error {
  override readonly name = "TransportError";
  readonly kind: TransportErrorKind;
  readonly status: number | null;
  /** The envelope's code, or null when there was no readable envelope. */
  readonly code: ServiceErrorCode | null;
  readonly retryable: boolean;

  /**
   * message: "timeout", "network", "HTTP {status}", the envelope's code,
   * "malformed response" or "contract violation".
   */
  constructor(kind: TransportErrorKind, message: string, status: number | null = null, code: ServiceErrorCode | null = null) {
    super(message);
    this.kind = kind;
    this.status = status;
    this.code = code;
    this.retryable = kind === "network" || kind === "timeout" || kind === "http_5xx";
  }
}

function kindOfStatus(status: number): TransportErrorKind {
  if (status === 401) return "unauthorized";
  if (status >= 500) return "http_5xx";
  if (status >= 400) return "http_4xx";
  return "unknown";
}

/**
 * The sync transport's view of a failure. A request the transport refused to
 * send breaks the contract as surely as an answer that does.
 */
export function transportErrorOf(failure: ServiceFailure): TransportError {
  switch (failure.kind) {
    case "no_token":
      return new TransportError("unauthorized", "unauthorized");
    case "invalid_request":
      return new TransportError("unknown", "contract violation");
    case "timeout":
    case "network":
      return new TransportError(failure.kind, failure.kind);
    case "malformed":
      return new TransportError("unknown", "malformed response", failure.status);
    case "contract":
      return new TransportError("unknown", "contract violation", failure.status);
    case "refused": {
      const code = failure.envelope?.code ?? null;
      return new TransportError(kindOfStatus(failure.status), code ?? `HTTP ${failure.status}`, failure.status, code);
    }
  }
}

/**
 * Milliseconds to wait from a Retry-After header: digits are seconds,
 * anything else an HTTP date (a past date gives 0). Null when absent, blank
 * or unreadable.
 */
export function parseRetryAfter(value: string | null, now: number = Date.now()): number | null {
  if (value === null) return null;
  const text = value.trim();
  if (text === "") return null;
  if (/^\d+$/.test(text)) return Number(text) * 1000;
  const date = Date.parse(text);
  if (Number.isNaN(date)) return null;
  return Math.max(0, date - now);
}

export type ApiFailureKind = "network" | "timeout" | "unauthorized" | "http_5xx" | "http_4xx" | "unknown";

/** The kind under which a failure is recorded (`errorKind` of `api_failure`). */
export function apiFailureKind(error: DeskApiError): ApiFailureKind {
  if (error.code === "network" || error.code === "timeout" || error.code === "unauthorized") return error.code;
  if (error.status !== null && error.status >= 500) return "http_5xx";
  if (error.status !== null && error.status >= 400) return "http_4xx";
  return "unknown";
}
