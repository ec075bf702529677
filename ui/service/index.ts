// Service access: the HTTP layers and their errors, the Desk API client, the
// sync transport, the event-stream reader, and the contracts of every record.
export {
  DeskApiError,
  TransportError,
  apiFailureKind,
  errorEnvelopeSchema,
  parseRetryAfter,
  planCaps,
  readEnvelope,
  serviceErrorCodes,
  transportErrorKinds,
  type ApiFailureKind,
  type DeskApiErrorCode,
  type DeskApiErrorDetails,
  type ErrorEnvelope,
  type PlanCap,
  type ServiceErrorCode,
  type TransportErrorKind,
} from "./errors";
export { assertBaseOrigin, baseOriginMessages, baseOriginProblem, loopbackHosts } from "./origin";
export {
  clientHeader,
  defaultTimeoutMs,
  exchange,
  headerOf,
  hostRequest,
  type ExchangeRequest,
  type ExchangeResponse,
  type ExchangeResult,
  type HeaderPairs,
  type RequestFunction,
  type ServiceRequestInit,
  type ServiceResponse,
} from "./request";
export { routePath, routeTemplates, type RouteKey, type RouteParams } from "./routes";
export {
  checkedRequest,
  createDeskApiCore,
  downloadMinTimeoutMs,
  filenameFromContentDisposition,
  invalidRequest,
  type AcceptOptions,
  type CoreAnswer,
  type CoreCall,
  type DeskApiCore,
  type DeskApiOptions,
  type EnvelopeScope,
  type FileDownload,
} from "./deskApiCore";
export { createDeskApi, exportFormats, type DeskApi, type ExportFormat } from "./deskApi";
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
