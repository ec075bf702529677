// The session: the vault client, sign-in with email and password or in the
// browser, the providers, the gate and the sign-in page.
export * from "./tokenStore";
export * from "./authErrors";
export * from "./signInContracts";
export * from "./signInClient";
export * from "./proofKey";
export * from "./sessionStore";
export * from "./nativeSignIn";
export { AuthProvider, useAuth, type AuthContextValue, type AuthProviderProps } from "./AuthProvider";
export {
  NativeSignInProvider,
  liveSessionNotice,
  useNativeSignIn,
  useSignInNotice,
  type DeepLinkSource,
  type NativeSignInProviderProps,
  type SignInNotice,
} from "./NativeSignInProvider";
export { OpeningFrame, SessionGate, signInPath } from "./SessionGate";
export { SignInPage } from "./SignInPage";
