import { isJsonObject, type PieceKind } from "../../sync";
import { schemaForKind } from "./schema";

/**
 * Whether the editor can hold a stored document of `kind` without changing
 * it: the schema must accept it, and turning it into an editor document and
 * back must give the same JSON (up to key order and empty `content`, `marks`
 * and `attrs`). Anything the editor would drop or rewrite (an unknown node,
 * mark or attribute, a heading in a poem) makes it unsupported, and such a
 * document is shown read-only rather than overwritten.
 */
export function isSupportedDocument(document: unknown, kind: PieceKind): boolean {
  if (typeof document !== "object" || document === null) return false;
  const schema = schemaForKind(kind);
  let rebuilt: unknown;
  try {
    const node = schema.nodeFromJSON(document);
    if (node.type !== schema.topNodeType) return false;
    node.check();
    rebuilt = node.toJSON();
  } catch {
    return false;
  }
  try {
    return canonicalJson(rebuilt) === canonicalJson(document);
  } catch {
    // Not serialisable (a cycle, a BigInt): nothing the editor made.
    return false;
  }
}

function canonical(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(canonical);
  if (!isJsonObject(value)) return value;
  const result: Record<string, unknown> = {};
  for (const key of Object.keys(value).sort()) {
    const member = value[key];
    if ((key === "content" || key === "marks") && Array.isArray(member) && member.length === 0) continue;
    if (key === "attrs" && isJsonObject(member) && Object.keys(member).length === 0) continue;
    result[key] = canonical(member);
  }
  return result;
}

function canonicalJson(value: unknown): string | undefined {
  return JSON.stringify(canonical(value));
}
