// The desk store's cost per edit in headless Chromium, on desks of 100, 1,000
// and 2,000 pieces of about 10 KB each.
//
// Edit cost: the time from putDocument of one changed piece until its write is
// handed to the host, as a ratio to JSON.stringify of the same whole object
// (what a store that serialises everything at every change pays first).
// Longest task: 100 edits, one every 30 ms, against a host stand-in that also
// encodes each write as the bridge's JSON message and takes as long as a
// 200 MB/s disk to answer; the renderer's main-thread tasks are read from a
// Chromium trace (RunTask events between two page marks), so garbage
// collection and the bridge's encoding count as they would in the window.
//
// Settings (environment): BENCH_ROUNDS (default 3).
import { mkdtemp, rm } from "node:fs/promises";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { buildPage, CHROMIUM, CHROMIUM_FLAGS, fromUi, median, PAGE_ORIGIN, servePage } from "../lib/browser-page.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const uiDir = path.resolve(here, "../../ui");
const pageDir = path.join(here, "page");
const BENCH_NAME = "desk-store";

const SIZES = [100, 1000, 2000];
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 3);
const WARM_UP = 4;
const SAMPLES = 16;
const TASK_EDITS = 100;
const EDIT_INTERVAL_MS = 30;
// BENCH_DETAIL=1 also traces V8 and prints what the longest task was made of
// (garbage collection, timers, …); the extra tracing slows tasks a little.
const DETAIL = process.env.BENCH_DETAIL === "1";
const TRACE_CATEGORIES = [
  "disabled-by-default-devtools.timeline",
  "toplevel",
  "blink.user_timing",
  ...(DETAIL ? ["devtools.timeline", "v8", "disabled-by-default-v8.gc"] : []),
];

const uiRequire = createRequire(path.join(uiDir, "package.json"));


const ms = (value) => `${value.toFixed(2)} ms`;

/** Records a trace of the page while `work` runs; answers its events. */
async function traced(context, page, work) {
  const session = await context.newCDPSession(page);
  const events = [];
  session.on("Tracing.dataCollected", ({ value }) => events.push(...value));
  const complete = new Promise((resolve) => session.once("Tracing.tracingComplete", resolve));
  await session.send("Tracing.start", {
    transferMode: "ReportEvents",
    traceConfig: { includedCategories: TRACE_CATEGORIES, excludedCategories: ["*"] },
  });
  const result = await work();
  await session.send("Tracing.end");
  await complete;
  await session.detach();
  return { result, events };
}

/** The longest task of the thread that set the marks that ran wholly between them, in ms. */
function longestTask(events) {
  const mark = (name) => events.find((event) => event.name === name && event.cat.includes("blink.user_timing"));
  const start = mark("desk-edits-start");
  const end = mark("desk-edits-end");
  if (!start || !end) throw new Error("the trace holds no marks");
  const tasks = events.filter(
    (event) =>
      event.name === "RunTask" &&
      event.ph === "X" &&
      event.pid === start.pid &&
      event.tid === start.tid &&
      event.ts >= start.ts &&
      event.ts + event.dur <= end.ts,
  );
  if (tasks.length === 0) throw new Error("the trace holds no tasks of the page's thread");
  const top = tasks.reduce((a, b) => (a.dur >= b.dur ? a : b));
  let madeOf = "";
  if (DETAIL) {
    const inside = events.filter(
      (event) =>
        event !== top &&
        event.ph === "X" &&
        event.pid === top.pid &&
        event.tid === top.tid &&
        event.ts >= top.ts &&
        event.ts + event.dur <= top.ts + top.dur,
    );
    inside.sort((a, b) => b.dur - a.dur);
    madeOf = inside
      .slice(0, 6)
      .map((event) => `${event.name} ${(event.dur / 1000).toFixed(1)}`)
      .join(", ");
  }
  return { longest: top.dur / 1000, tasks: tasks.length, madeOf };
}

async function round(context, outDir, pieces) {
  const page = await context.newPage();
  try {
    await servePage(page, outDir);
    await page.goto(`${PAGE_ORIGIN}/`);
    await page.waitForFunction(() => window.deskBench !== undefined);
    const prepared = await page.evaluate((count) => window.deskBench.prepare(count), pieces);
    const samples = await page.evaluate((count) => window.deskBench.measureEdits(count), WARM_UP + SAMPLES);
    const store = median(samples.store.slice(WARM_UP));
    const reference = median(samples.reference.slice(WARM_UP));
    const runEdits = async (bridgeLike) => {
      const { result, events } = await traced(context, page, () =>
        page.evaluate(([edits, interval, bridge]) => window.deskBench.runEdits(edits, interval, bridge), [
          TASK_EDITS,
          EDIT_INTERVAL_MS,
          bridgeLike,
        ]),
      );
      return { ...result, ...longestTask(events) };
    };
    const own = await runEdits(false);
    const bridged = await runEdits(true);
    return { prepared, store, reference, ratio: store / reference, own, bridged };
  } finally {
    await page.close();
  }
}

async function main() {
  const { chromium } = uiRequire(fromUi("playwright-core", BENCH_NAME));
  const workDir = await mkdtemp(path.join(tmpdir(), "kovani-desk-store-"));
  const outDir = path.join(workDir, "page");
  let context;
  const figures = {};
  try {
    await buildPage(pageDir, workDir, outDir, BENCH_NAME);
    context = await chromium.launchPersistentContext(path.join(workDir, "profile"), {
      executablePath: CHROMIUM,
      headless: true,
      args: CHROMIUM_FLAGS,
    });
    console.log(
      `desk store: ${SAMPLES} measured edits per round, then ${TASK_EDITS} edits ${EDIT_INTERVAL_MS} ms apart; ${ROUNDS} rounds per size`,
    );
    for (const pieces of SIZES) {
      const ratios = [];
      const longest = [];
      const bridged = [];
      for (let number = 1; number <= ROUNDS; number++) {
        const r = await round(context, outDir, pieces);
        ratios.push(r.ratio);
        longest.push(r.own.longest);
        bridged.push(r.bridged.longest);
        console.log(
          `${pieces} pieces, round ${number}: file ${(r.prepared.fileLength / 1e6).toFixed(1)} MB, open ${ms(r.prepared.openMs)}; ` +
            `edit to hand-over ${ms(r.store)} vs JSON.stringify ${ms(r.reference)} (ratio ${r.ratio.toFixed(3)})`,
        );
        console.log(
          `  ${r.own.edits} edits in ${r.own.writes} writes: longest task ${ms(r.own.longest)} of ${r.own.tasks}, ` +
            `longest putDocument ${ms(r.own.longestEditCall)}; with the bridge's encoding (${r.bridged.writes} writes, ` +
            `median ${ms(median(r.bridged.bridgeEncode))} each): longest task ${ms(r.bridged.longest)}`,
        );
        if (DETAIL) console.log(`  longest tasks made of: ${r.own.madeOf} | with the bridge: ${r.bridged.madeOf}`);
      }
      figures[pieces] = { ratio: median(ratios), longest: median(longest), bridged: median(bridged) };
      console.log(
        `${pieces} pieces (medians of rounds): ratio ${figures[pieces].ratio.toFixed(3)}, longest task ${ms(figures[pieces].longest)}, ` +
          `with the bridge's encoding ${ms(figures[pieces].bridged)}`,
      );
    }
    console.log(`figure desk_store_edit_ratio_100 ${figures[100].ratio.toFixed(3)}`);
    console.log(`figure desk_store_edit_ratio_1000 ${figures[1000].ratio.toFixed(3)}`);
    console.log(`figure desk_store_longest_task_ms_1000 ${figures[1000].longest.toFixed(1)}`);
    console.log(`figure desk_store_longest_task_with_bridge_ms_2000 ${figures[2000].bridged.toFixed(1)}`);
    console.log(`figure desk_store_edit_ratio_2000 ${figures[2000].ratio.toFixed(3)}`);
    console.log(`figure desk_store_longest_task_ms_2000 ${figures[2000].longest.toFixed(1)}`);
  } finally {
    await context?.close();
    await rm(workDir, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(`desk-store: ${error instanceof Error ? error.stack : error}`);
  process.exit(1);
});
