import { z } from "zod";
import { identifierSchema, revisionSchema } from "./contracts/scalars";

// The service's error envelope with its closed list of codes, and the two
// error values the HTTP layers fail with: DeskApiError for the Desk API
// client, TransportError for the sync transport.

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
  constructor(
    kind: TransportErrorKind,
    message: string,
    status: number | null = null,
    code: ServiceErrorCode | null = null,
  ) {
    super(message);
    this.kind = kind;
    this.status = status;
    this.code = code;
    this.retryable = kind === "network" || kind === "timeout" || kind === "http_5xx";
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
