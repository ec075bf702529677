import { z } from "zod";
import { identifierSchema } from "./scalars";

// Exporting a piece or a book as a file: the query of the download route.

export const exportFormats = ["docx", "pdf"] as const;
export type ExportFormat = (typeof exportFormats)[number];

export const exportDraftQuerySchema = z.strictObject({ draft: identifierSchema, format: z.enum(exportFormats) });
export const exportProjectQuerySchema = z.strictObject({ project: identifierSchema, format: z.enum(exportFormats) });
