import { getSchema } from "@tiptap/core";
import type { Schema } from "@tiptap/pm/model";
import type { PieceKind } from "../../sync";
import { editorExtensions } from "./editorExtensions";

const schemas = new Map<PieceKind, Schema>();

/**
 * The document schema of a kind. The capability changes only what can be
 * inserted, never what a document may hold, so one schema per kind serves the
 * whole run.
 */
export function schemaForKind(kind: PieceKind): Schema {
  let schema = schemas.get(kind);
  if (!schema) {
    schema = getSchema(editorExtensions(kind, "available"));
    schemas.set(kind, schema);
  }
  return schema;
}
