import { z } from "zod";
import { timestampSchema } from "./scalars";

// The account record and the writer's server-side preferences.

export const paperThemes = ["light", "dark", "sepia"] as const;

export const preferencesRecordSchema = z.object({
  paper: z.enum(paperThemes),
  updatedAt: timestampSchema.nullable(),
  askBeforeRun: z.boolean().optional(),
});
export type PreferencesRecord = z.infer<typeof preferencesRecordSchema>;

export const setPreferencesRequestSchema = z.strictObject({
  paper: z.enum(paperThemes).optional(),
  askBeforeRun: z.boolean().optional(),
});
export type SetPreferencesRequest = z.infer<typeof setPreferencesRequestSchema>;

export const accountPlans = ["free", "starter", "plus", "pro", "student", "teacher"] as const;

/** A plan limit: null means no limit. */
const planLimitSchema = z.int().min(0).nullable();

export const accountRecordSchema = z.object({
  plan: z.enum(accountPlans),
  credits: z.object({
    remaining: z.int().min(0),
    resetsAt: timestampSchema.nullable(),
    /** The part of the balance that comes from the plan. */
    plan: z.int().min(0).optional(),
  }),
  caps: z.object({
    looseDrafts: planLimitSchema,
    projects: planLimitSchema,
    manualVersions: planLimitSchema,
  }),
  apiCapabilities: z.array(z.string().min(1).max(64)),
  serverTime: timestampSchema,
  preferences: preferencesRecordSchema.optional(),
});
export type AccountRecord = z.infer<typeof accountRecordSchema>;
