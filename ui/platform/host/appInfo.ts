import { invokeHost } from "./bridge";
import type { HostOperationResult } from "./operations";

export type AppInfo = HostOperationResult<"app.info">;

export function appInfo(): Promise<AppInfo> {
  return invokeHost("app.info", {});
}
