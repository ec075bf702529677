// The account: its loader, state, capabilities and credits, and the
// provider that builds the signed-in desk's Desk API client.
export * from "./accountLoader";
export * from "./accountState";
export * from "./capabilities";
export * from "./creditsSummary";
export {
  AccountProvider,
  apiFailureRecord,
  useAccount,
  useDeskApi,
  type AccountProviderProps,
  type AccountView,
  type ApiFailureRecord,
} from "./AccountProvider";
