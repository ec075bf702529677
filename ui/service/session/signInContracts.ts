import { z } from "zod";

// The records of the sign-in routes: email and password, and the browser
// hand-off with a proof key (start, exchange). Requests are strict; answers
// drop unknown members.

/** Where the service sends the browser back to: the desk's own URL scheme. */
export const signInCallback = "kovani://auth/callback";

export const callbackNotAllowedMessage = "callback target is not on the allow-list";

const loopbackCallbackPattern = /^http:\/\/127\.0\.0\.1:(\d{4,5})\/callback$/;

/** Whether a callback target is one the service accepts. */
export function isAllowedCallback(callback: string): boolean {
  if (callback.length > 64) return false;
  if (callback === signInCallback || callback === "kovani-orvane://auth/callback") return true;
  const port = loopbackCallbackPattern.exec(callback)?.[1];
  if (port === undefined) return false;
  const number = Number(port);
  return number >= 1024 && number <= 65535;
}

export const verifierPattern = /^[A-Za-z0-9_-]{43,128}$/;
export const challengePattern = /^[A-Za-z0-9_-]{43}$/;
export const callbackCodePattern = /^[A-Za-z0-9_-]{16,128}$/;

const callbackSchema = z.string().refine(isAllowedCallback, { message: callbackNotAllowedMessage });
const challengeSchema = z.string().regex(challengePattern);
const challengeMethodSchema = z.literal("S256");

export const nativeStartRequestSchema = z.discriminatedUnion("method", [
  z.strictObject({
    method: z.literal("magic_link"),
    email: z.email().max(254),
    callback: callbackSchema,
    challenge: challengeSchema,
    challengeMethod: challengeMethodSchema,
  }),
  z.strictObject({
    method: z.literal("google"),
    callback: callbackSchema,
    challenge: challengeSchema,
    challengeMethod: challengeMethodSchema,
  }),
]);
export type NativeStartRequest = z.infer<typeof nativeStartRequestSchema>;
export type NativeSignInMethod = NativeStartRequest["method"];

export const nativeStartAnswerSchema = z.discriminatedUnion("method", [
  z.object({ method: z.literal("magic_link"), sent: z.literal(true) }),
  z.object({ method: z.literal("google"), browserUrl: z.url() }),
]);
export type NativeStartAnswer = z.infer<typeof nativeStartAnswerSchema>;

export const nativeExchangeRequestSchema = z.strictObject({
  code: z.string().min(16).max(128),
  verifier: z.string().regex(verifierPattern),
});
export type NativeExchangeRequest = z.infer<typeof nativeExchangeRequestSchema>;

/** The email and password sign-in; the service alone judges them. */
export const emailSignInRequestSchema = z.strictObject({ email: z.string(), password: z.string() });

/** Sign-out sends an empty object; the token to end is the bearer. */
export const signOutRequestSchema = z.strictObject({});
/** Nothing in sign-out's answer is read: the session ends on the desk whatever it says. */
export const signOutAnswerSchema = z.unknown();

/** The body of a sign-in answer: the account's id (the token comes in a header). */
export const signedInAnswerSchema = z.object({ user: z.object({ id: z.string().min(1) }) });

/**
 * A sign-in answer read for its account id, or null when it names none. A
 * body without one is still an answer: the token in its header was issued
 * and must be ended.
 */
export const signedInUserIdSchema = z.unknown().transform((body): string | null => {
  const parsed = signedInAnswerSchema.safeParse(body);
  return parsed.success && parsed.data.user.id.trim() !== "" ? parsed.data.user.id : null;
});

const base64UrlSegment = "[A-Za-z0-9_-]+";

/** The Apple sign-in request of the contract; the desk never sends it. */
export const appleSignInRequestSchema = z.strictObject({
  identityToken: z
    .string()
    .min(1)
    .max(4096)
    .regex(new RegExp(`^${base64UrlSegment}\\.${base64UrlSegment}\\.${base64UrlSegment}$`)),
  authorizationCode: z.string().min(1).max(1024),
  nonce: z.string().regex(challengePattern),
  name: z
    .strictObject({
      given: z.string().max(100).optional(),
      family: z.string().max(100).optional(),
    })
    .optional(),
});
export type AppleSignInRequest = z.infer<typeof appleSignInRequestSchema>;

/** The paths a Google `browserUrl` may have on the service origin. */
export const browserSignInPaths: readonly string[] = ["/api/v1/auth/native/google/", "/api/v1/auth/native/landing/"];
