// The library's views on a desk of 2,000 pieces and 50 books in headless
// Chromium.
//
// Rendering: the sidebar (every book open; it draws only the lines in view,
// as in the desk) and the desk page, mounted from
// nothing in the main screen's frame on a desk that is already open, timed
// until the frame that shows them has been painted; beside them the same
// pieces in a plain React list with no logic (a title link and two lines of
// text each, worked out beforehand), one list for each view shown. Each round
// mounts every stage MOUNTS times in turn; the first mount of a stage in a
// round warms it and is not counted. The figure is the median over rounds of
// the ratio of median mount times, the sidebar and the desk page together
// against two plain lists.
//
// Quick open: the time from a keystroke in its field (keydown) until the
// frame showing the new results has been painted, typing words that match
// many titles and texts, a word that matches nothing, and erasing them.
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
const BENCH_NAME = "library";

const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 3);
const MOUNTS = 6;
const STAGES = ["home", "sidebar", "screen", "plain", "plain-screen"];
// What is typed into quick open, a word and then as many Backspaces, one keystroke at a time.
const WORDS = ["harbour", "kestrel", "qzxv", "the tide"];

const uiRequire = createRequire(path.join(uiDir, "package.json"));
const ms = (value) => `${value.toFixed(1)} ms`;

/** Types one key and waits until its sample is in. */
async function keystroke(page, key, count) {
  if (key === "Backspace") await page.keyboard.press(key);
  else await page.keyboard.type(key);
  await page.waitForFunction((n) => window.libraryBench.samples().length >= n, count, { timeout: 30000 });
}

async function round(context, outDir, number) {
  const page = await context.newPage();
  try {
    await servePage(page, outDir);
    await page.goto(`${PAGE_ORIGIN}/`);
    await page.waitForFunction(() => window.libraryBench !== undefined);
    const opened = await page.evaluate(() => window.libraryBench.open());
    const times = Object.fromEntries(STAGES.map((stage) => [stage, []]));
    const rows = {};
    const cold = {};
    for (let mount = 0; mount < MOUNTS; mount++) {
      // Each pass starts with another stage, so that none always comes first.
      for (const stage of STAGES.map((_, i) => STAGES[(i + mount) % STAGES.length])) {
        const result = await page.evaluate((s) => window.libraryBench.mount(s), stage);
        if (rows[stage] !== undefined && rows[stage] !== result.rows) {
          throw new Error(`${stage}: ${result.rows} rows shown, ${rows[stage]} before`);
        }
        rows[stage] = result.rows;
        if (cold[stage] === undefined) cold[stage] = result.ms;
        else times[stage].push(result.ms);
      }
    }
    const med = Object.fromEntries(STAGES.map((stage) => [stage, median(times[stage])]));

    const quick = await page.evaluate(() => window.libraryBench.mount("quick"));
    await page.evaluate(() => window.libraryBench.measureKeys());
    // What quick open shows after each whole word.
    const checks = {};
    let count = 0;
    for (const word of WORDS) {
      for (const character of word) await keystroke(page, character, ++count);
      checks[word] = await page.evaluate(() => window.libraryBench.results());
      for (let left = word.length; left > 0; left--) await keystroke(page, "Backspace", ++count);
    }
    const found = (word) => checks[word].rows > 0 && checks[word].status === "";
    if (!(found("harbour") && found("kestrel") && found("the tide") && checks.qzxv.rows === 0)) {
      throw new Error(`quick open showed the wrong results: ${JSON.stringify(checks)}`);
    }
    if (checks.qzxv.status !== "No poem matches that.") throw new Error(`no match said ${JSON.stringify(checks.qzxv.status)}`);
    const keys = await page.evaluate(() => window.libraryBench.samples());

    console.log(
      `round ${number} (${opened.pieces} pieces, ${opened.books} books): rows ${STAGES.map((s) => `${s} ${rows[s]}`).join(", ")}`,
    );
    console.log(`  first mounts: ${STAGES.map((s) => `${s} ${ms(cold[s])}`).join(", ")}, quick open ${ms(quick.ms)}`);
    console.log(`  median mounts: ${STAGES.map((s) => `${s} ${ms(med[s])}`).join(", ")}`);
    const sorted = [...keys].sort((a, b) => a - b);
    console.log(
      `  quick open keystrokes: ${keys.length}, median ${ms(median(keys))}, slowest ${ms(sorted.at(-1))}, 90th ${ms(sorted[Math.floor(sorted.length * 0.9)])}`,
    );
    return {
      home: med.home / med.plain,
      sidebar: med.sidebar / med.plain,
      screen: med.screen / med["plain-screen"],
      keystroke: median(keys),
    };
  } finally {
    await page.close();
  }
}

async function main() {
  const { chromium } = uiRequire(fromUi("playwright-core", BENCH_NAME));
  const workDir = await mkdtemp(path.join(tmpdir(), "kovani-library-"));
  const outDir = path.join(workDir, "page");
  let context;
  try {
    await buildPage(pageDir, workDir, outDir, BENCH_NAME);
    context = await chromium.launchPersistentContext(path.join(workDir, "profile"), {
      executablePath: CHROMIUM,
      headless: true,
      args: CHROMIUM_FLAGS,
      viewport: { width: 1280, height: 800 },
    });
    const results = [];
    for (let number = 1; number <= ROUNDS; number++) results.push(await round(context, outDir, number));
    const of = (key) => median(results.map((result) => result[key]));
    console.log(
      `ratios to the plain list (medians of rounds): desk page ${of("home").toFixed(2)}, sidebar ${of("sidebar").toFixed(2)}`,
    );
    console.log(`figure library_render_ratio_2000 ${of("screen").toFixed(2)}`);
    console.log(`figure quick_open_keystroke_ms_2000 ${of("keystroke").toFixed(1)}`);
  } finally {
    await context?.close();
    await rm(workDir, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(`library: ${error instanceof Error ? error.message : error}`);
  process.exit(1);
});
