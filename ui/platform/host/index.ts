// Typed access to the host: commands, shell operations and events.
export { hostBadReply, hostErrorCode, hostUnavailable, setHostBridgeForTests } from "./bridge";
export type { HostBridge } from "./bridge";
export type { HostEventName, HostEventPayload, HostOperationName } from "./operations";
export { base64ToBytes, bytesToBase64, textToBase64 } from "./base64";
export * from "./vault";
export * from "./storeFiles";
export * from "./windowService";
export * from "./keyValueStore";
export * from "./http";
export * from "./opener";
export * from "./dialog";
export * from "./fileSystem";
export * from "./deepLink";
export * from "./processService";
export * from "./menu";
export * from "./appInfo";
