// Service access: the one client of the service with its route table and its
// failure, the views over it (the Desk API and the sync transport; sign-in is
// the session's), the event-stream reader, and the contracts of every record.
export {
  DeskApiError,
  TransportError,
  apiFailureKind,
  deskApiErrorOf,
  errorEnvelopeSchema,
  parseRetryAfter,
  planCaps,
  readEnvelope,
  serviceErrorCodes,
  transportErrorKinds,
  transportErrorOf,
  type ApiFailureKind,
  type DeskApiErrorCode,
  type DeskApiErrorDetails,
  type ErrorEnvelope,
  type PlanCap,
  type ServiceErrorCode,
  type ServiceFailure,
  type TransportErrorKind,
} from "./errors";
export { assertBaseOrigin, baseOriginMessages, baseOriginProblem, loopbackHosts } from "./origin";
export {
  clientHeader,
  defaultTimeoutMs,
  exchange,
  hostRequest,
  type ExchangeRequest,
  type ExchangeResponse,
  type ExchangeResult,
  type HeaderPairs,
  type RequestFunction,
  type ServiceRequestInit,
  type ServiceResponse,
} from "./request";
export {
  downloadMinTimeoutMs,
  routeTemplates,
  serviceRoutes,
  type EnvelopeScope,
  type RouteDefinition,
  type RouteKey,
} from "./routes";
export {
  createServiceClient,
  filenameFromContentDisposition,
  type FileDownload,
  type RouteAnswer,
  type RouteCall,
  type ServiceClient,
  type ServiceClientOptions,
  type ServiceResult,
} from "./serviceClient";
export { createDeskApi, type DeskApi, type DeskApiOptions } from "./deskApi";
export { createHttpTransport, type HttpTransport, type HttpTransportOptions } from "./httpTransport";
export {
  EVENT_STREAM_BUFFER_LIMIT,
  createEventStreamReader,
  readEventStream,
  terminalEventNames,
  type EventStreamReader,
  type RawStreamEvent,
} from "./eventStream";
export { isServicePagePath, openServicePage } from "./servicePages";
export * from "./contracts";
