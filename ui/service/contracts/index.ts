// The records and request bodies of the Desk API, as Zod schemas with their types.
export * from "./scalars";
export * from "./drafts";
export * from "./forms";
export * from "./books";
export * from "./account";
export * from "./publication";
export * from "./inbox";
export * from "./textTools";
export * from "./export";
export * from "./toolRuns";
export * from "./reviewVerdicts";
export * from "./craftReports";
export * from "./poemAnalysis";
export * from "./craft";
export * from "./writingArc";
export * from "./workshop";
