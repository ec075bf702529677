import { BrowserRouter } from "react-router";
import { AppMenuProvider } from "./menu/AppMenu";
import { PrefsProvider } from "./prefs/PrefsProvider";
import { AppRoutes } from "./routes/AppRoutes";
import { AuthProvider } from "../service/session/AuthProvider";
import { NativeSignInProvider } from "../service/session/NativeSignInProvider";
import { telemetry } from "../platform/telemetry";

const markSignedOut = () => telemetry().setSignedIn(false);

/**
 * The long-lived contexts, outermost first: the router on the web view's
 * history, the session, native sign-in, the preferences, the application menu, then the routes.
 */
export function App() {
  return (
    <BrowserRouter>
      <AuthProvider onSignedOut={markSignedOut}>
        <NativeSignInProvider>
          <PrefsProvider>
            <AppMenuProvider>
              <AppRoutes />
            </AppMenuProvider>
          </PrefsProvider>
        </NativeSignInProvider>
      </AuthProvider>
    </BrowserRouter>
  );
}
