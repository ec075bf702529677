import { BrowserRouter } from "react-router";
import { PrefsProvider } from "./prefs/PrefsProvider";
import { AppRoutes } from "./routes/AppRoutes";
import { AuthProvider } from "../service/session/AuthProvider";
import { NativeSignInProvider } from "../service/session/NativeSignInProvider";
import { telemetry } from "../platform/telemetry";

const markSignedOut = () => telemetry().setSignedIn(false);

/**
 * The long-lived contexts, outermost first: the router on the web view's
 * history, the session, native sign-in, the preferences, then the routes.
 */
export function App() {
  return (
    <BrowserRouter>
      <AuthProvider onSignedOut={markSignedOut}>
        <NativeSignInProvider>
          <PrefsProvider>
            <AppRoutes />
          </PrefsProvider>
        </NativeSignInProvider>
      </AuthProvider>
    </BrowserRouter>
  );
}
