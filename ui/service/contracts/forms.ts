import { z } from "zod";

// The verse forms a poem can be written in, and the body and answer of the
// route that records a piece's chosen form. No form (null) is free verse.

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
