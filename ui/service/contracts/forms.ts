import { z } from "zod";

// The verse forms a poem can be written in, the frames the service offers
// for them, and the body and answer of the route that records a piece's
// chosen form. No form (null) is free verse.

export const formSlugs = [
  "sonnet-shakespearean",
  "sonnet-petrarchan",
  "villanelle",
  "sestina",
  "ghazal",
  "haiku",
  "limerick",
  "blank-verse",
] as const;
export type FormSlug = (typeof formSlugs)[number];

export const formSlugSchema = z.enum(formSlugs);

export const setFormRequestSchema = z.strictObject({ formSlug: formSlugSchema.nullable() });
export type SetFormRequest = z.infer<typeof setFormRequestSchema>;

export const setFormAnswerSchema = z.object({ formSlug: formSlugSchema.nullable() });
export type SetFormAnswer = z.infer<typeof setFormAnswerSchema>;

/** A line that recurs: the text of `sourceLine` comes back at each of `repeatAt` (1-based lines). */
export const refrainSchema = z.object({
  sourceLine: z.int().min(1),
  repeatAt: z.array(z.int().min(1)),
});

/** A form's frame as the service describes it. */
export const scaffoldSchema = z.object({
  slug: formSlugSchema,
  name: z.string().min(1),
  blurb: z.string().min(1),
  /** One hint per line of the full form, in order. */
  lineTemplate: z.array(z.string()),
  refrains: z.array(refrainSchema).nullable(),
  /** Received, not used by the views. */
  rotation: z.literal("sestina").nullable(),
});
export type Scaffold = z.output<typeof scaffoldSchema>;

export const scaffoldsAnswerSchema = z.object({ scaffolds: z.array(scaffoldSchema) });
export type ScaffoldsAnswer = z.output<typeof scaffoldsAnswerSchema>;
