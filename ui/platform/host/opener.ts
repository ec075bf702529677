import { invokeHost } from "./bridge";

/** Opens url in the writer's browser; rejects "out_of_scope" outside the allowed paths. */
export async function openUrl(url: string): Promise<void> {
  await invokeHost("opener.open", { url });
}
