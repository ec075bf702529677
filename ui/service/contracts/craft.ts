import { z } from "zod";
import { wordSchema } from "./poemAnalysis";

// The free craft help of the service: the rhyme finder and the library of
// literary devices with one page per device.

/** Lower-case letters and digits in groups joined by single hyphens. */
const craftSlugPattern = /^[a-z0-9]+(?:-[a-z0-9]+)*$/;

/** A device's slug, also the last segment of its public page and of example poems' pages. */
export const craftSlugSchema = z.string().min(1).max(80).regex(craftSlugPattern);

export function isCraftSlug(value: unknown): value is string {
  return craftSlugSchema.safeParse(value).success;
}

/** The one word to rhyme, trimmed. */
export const rhymeLookupRequestSchema = z.strictObject({ word: wordSchema });
export type RhymeLookupRequest = z.input<typeof rhymeLookupRequestSchema>;

export const rhymeLookupAnswerSchema = z.object({
  word: z.string().min(1),
  perfect: z.array(z.string()).max(60),
  slant: z.array(z.string()).max(60),
});
export type RhymeLookupAnswer = z.output<typeof rhymeLookupAnswerSchema>;

export const craftCollectionKeys = ["sound", "figurative", "rhetorical", "structural", "meter"] as const;
export type CraftCollectionKey = (typeof craftCollectionKeys)[number];

const deviceMembers = {
  slug: craftSlugSchema,
  name: z.string().min(1),
  /** The device's public page; linked only when it passes the service page rule. */
  path: z.string().min(1),
};

export const craftDeviceEntrySchema = z.object(deviceMembers);
export type CraftDeviceEntry = z.output<typeof craftDeviceEntrySchema>;

export const craftCollectionsAnswerSchema = z.object({
  collections: z.array(
    z.object({
      key: z.enum(craftCollectionKeys),
      label: z.string().min(1),
      devices: z.array(craftDeviceEntrySchema),
    }),
  ),
});
export type CraftCollectionsAnswer = z.output<typeof craftCollectionsAnswerSchema>;

/** One device's page; the prose members are markdown. */
export const craftDevicePageSchema = z.object({
  ...deviceMembers,
  introMd: z.string().nullable(),
  howToSpotMd: z.string().nullable(),
  howToWriteMd: z.string().nullable(),
  examples: z.array(
    z.object({
      lineExcerpt: z.string(),
      why: z.string(),
      poemTitle: z.string().nullable(),
      poetName: z.string().nullable(),
      poemPath: z.string().nullable(),
    }),
  ),
  faq: z.array(z.object({ q: z.string(), a: z.string() })),
});
export type CraftDevicePage = z.output<typeof craftDevicePageSchema>;
