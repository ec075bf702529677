// Build settings come from the build tool's environment and are compiled in
// as constants: the interface itself never reads an environment at run time.

export const defaultAppEnv = "development";
export const defaultServiceOrigin = "http://localhost:3022";

/** The `define` table shared by the build and the test runner. */
export function buildDefines(env: Record<string, string | undefined>): Record<string, string> {
  const appEnv = env.KOVANI_APP_ENV || defaultAppEnv;
  const serviceOrigin = env.KOVANI_SERVICE_ORIGIN || defaultServiceOrigin;
  return {
    __KOVANI_APP_ENV__: JSON.stringify(appEnv),
    __KOVANI_SERVICE_ORIGIN__: JSON.stringify(serviceOrigin),
  };
}
