// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { z } from "zod";
import { arcAskAnswerSchema, arcAskRequestSchema, arcOverviewSchema, arcReportAnswerSchema } from "./writingArc";
import { arcOverview, arcReport } from "../toolRecordFixtures";

const accepts = (schema: z.ZodType, value: unknown) => schema.safeParse(value).success;

describe("the writing arc", () => {
  const analysis = (change: Record<string, unknown>) => ({
    report: { ...arcReport, analysis: { ...arcReport.analysis, ...change } },
  });

  it.each([
    ["an overview", arcOverviewSchema, arcOverview, true],
    [
      "an overview of a writer not eligible yet",
      arcOverviewSchema,
      {
        ...arcOverview,
        balance: { now: 2, after: null },
        eligibility: { ...arcOverview.eligibility, eligible: false, spanStart: null, spanEnd: null },
        reports: [],
      },
      true,
    ],
    ["an overview in runs", arcOverviewSchema, { ...arcOverview, currency: "runs" }, true],
    ["an overview in coins", arcOverviewSchema, { ...arcOverview, currency: "coins" }, false],
    [
      "a need of 0 scored results",
      arcOverviewSchema,
      { ...arcOverview, eligibility: { ...arcOverview.eligibility, needed: { scored: 0, any: 5 } } },
      false,
    ],
    ["a balance of -1", arcOverviewSchema, { ...arcOverview, balance: { now: -1, after: null } }, false],
    ["a report", arcReportAnswerSchema, { report: arcReport }, true],
    ["a report with movements left out", arcReportAnswerSchema, analysis({ moved: [], movedLeftOut: 2 }), true],
    ["a report with 0 movements left out", arcReportAnswerSchema, analysis({ movedLeftOut: 0 }), false],
    ["a report without a headline", arcReportAnswerSchema, analysis({ headline: "" }), false],
    ["a report with nothing next", arcReportAnswerSchema, analysis({ next: "" }), false],
    [
      "a movement from an unscored result",
      arcReportAnswerSchema,
      analysis({ moved: [{ ...arcReport.analysis.moved[0], from: arcReport.analysis.dropped[0]?.lastSeen }] }),
      false,
    ],
    [
      "a citation without a date",
      arcReportAnswerSchema,
      analysis({ dropped: [{ note: "x", lastSeen: { ...arcReport.analysis.dropped[0]?.lastSeen, date: "" } }] }),
      false,
    ],
    ["a report of id 0", arcReportAnswerSchema, { report: { ...arcReport, id: 0 } }, false],
    ["a report without its time", arcReportAnswerSchema, { report: { ...arcReport, createdAt: null } }, false],
  ] as Array<[string, z.ZodType, unknown, boolean]>)("%s is valid: %s", (_, schema, value, expected) => {
    expect(accepts(schema, value)).toBe(expected);
  });

  it.each([
    [{ report: arcReport, outcome: "raced", charged: 0, refunded: 3 }, 3],
    [{ report: arcReport, outcome: "charged", charged: 3 }, 0],
  ])("reads an ask's refund %#", (answer, refunded) => {
    expect(arcAskAnswerSchema.parse(answer).refunded).toBe(refunded);
  });

  it("refuses an ask of another outcome, and an ask request with members", () => {
    expect(accepts(arcAskAnswerSchema, { report: arcReport, outcome: "free", charged: 0 })).toBe(false);
    expect(accepts(arcAskRequestSchema, { force: true })).toBe(false);
  });
});
