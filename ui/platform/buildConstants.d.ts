// Replaced by the build tool (see buildEnv.ts); only buildSettings.ts reads them.
declare const __KOVANI_APP_ENV__: string;
declare const __KOVANI_SERVICE_ORIGIN__: string;
