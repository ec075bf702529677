import { invokeHost } from "./bridge";

export async function restartProcess(): Promise<void> {
  await invokeHost("process.restart", {});
}
