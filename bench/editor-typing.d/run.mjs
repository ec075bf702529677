// Types into a story at the length limit in headless Chromium and compares the
// per-keystroke cost of the Kovani editor (the story schema and extensions:
// scene breaks, the character limit with its count, the placeholder) with a
// bare TipTap editor with StarterKit holding the same document. A third editor,
// the story's StarterKit configuration alone, shows what Kovani's own
// extensions add to the editor's transactions.
//
// A fourth, the desk's whole editor host (the route of a piece with its React
// view, title field, hand-over and desk session), gives the host's figure.
//
// Each round opens a fresh page with the editors side by side and types into
// them by turns; each figure is the median over rounds of the ratio of median
// keystroke costs.
import { mkdtemp, rm } from "node:fs/promises";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { buildPage, CHROMIUM, CHROMIUM_FLAGS, fromUi, median, PAGE_ORIGIN, servePage } from "../lib/browser-page.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const uiDir = path.resolve(here, "../../ui");
const pageDir = path.join(here, "page");
const BENCH_NAME = "editor-typing";

const LIMIT = 60_000;
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 5);
// Each round types BLOCKS turns of BLOCK keystrokes into every editor.
const BLOCKS = 24;
const BLOCK = 30;
const SETTLE = 5;

/** What the writer types: prose with a new paragraph now and then. */
function typedText(length) {
  const prose = "and the ferry came round the point at last with its lights on ";
  let text = "";
  while (text.length < length) text += text.length % 180 === 120 ? "\n" : prose[text.length % prose.length];
  return text.slice(0, length);
}

const uiRequire = createRequire(path.join(uiDir, "package.json"));


const ms = (value) => `${value.toFixed(3)} ms`;

const variants = ["bare", "kovani", "kit", "host"];

/**
 * One round: a fresh page with the editors side by side, typed into in
 * turns of BLOCK keystrokes, so that every editor types under the same
 * conditions all through the round.
 */
async function round(context, outDir, typed) {
  const page = await context.newPage();
  try {
    await servePage(page, outDir);
    await page.goto(`${PAGE_ORIGIN}/`);
    await page.waitForFunction(() => window.typingBench !== undefined);
    await page.evaluate(([all, length]) => window.typingBench.open(all, length), [variants, LIMIT - typed.length]);
    const type = async (character) => (character === "\n" ? page.keyboard.press("Enter") : page.keyboard.type(character));
    for (let turn = 0; turn < BLOCKS; turn++) {
      const at = turn * BLOCK;
      // Each turn starts with another editor, so that none always types first.
      for (const variant of variants.map((_, i) => variants[(i + turn) % variants.length])) {
        // The first keystrokes after a switch settle the caret and are not counted.
        await page.evaluate((v) => window.typingBench.switchTo(v, false), variant);
        const block = typed.slice(at, at + BLOCK);
        for (const character of block.slice(0, SETTLE)) await type(character);
        await page.evaluate((v) => window.typingBench.switchTo(v, true), variant);
        for (const character of block.slice(SETTLE)) await type(character);
      }
    }
    const samples = await page.evaluate(() => window.typingBench.samples());
    for (const variant of variants) {
      const report = await page.evaluate(([v, text]) => window.typingBench.report(v, text), [variant, typed]);
      if (!report.typedArrived || report.length !== LIMIT) {
        throw new Error(`${variant}: typing did not reach the story (length ${report.length}, expected ${LIMIT})`);
      }
    }
    return samples;
  } finally {
    await page.close();
  }
}

async function main() {
  const { chromium } = uiRequire(fromUi("playwright-core", BENCH_NAME));
  const workDir = await mkdtemp(path.join(tmpdir(), "kovani-editor-typing-"));
  const outDir = path.join(workDir, "page");
  const userDataDir = path.join(workDir, "profile");
  let context;
  try {
    await buildPage(pageDir, workDir, outDir, BENCH_NAME);
    context = await chromium.launchPersistentContext(userDataDir, { executablePath: CHROMIUM, headless: true, args: CHROMIUM_FLAGS });
    const typed = typedText(BLOCKS * BLOCK);
    const perEditor = BLOCKS * (BLOCK - SETTLE);
    console.log(
      `typing into stories that reach ${LIMIT} characters: ${perEditor} measured keystrokes per editor and round, ${ROUNDS} rounds`,
    );
    const ratios = { keystroke: [], transactions: [], kit: [], host: [] };
    for (let number = 1; number <= ROUNDS; number++) {
      const samples = await round(context, outDir, typed);
      const figures = {};
      for (const variant of variants) {
        if (samples[variant].keystroke.length !== perEditor) {
          throw new Error(`${variant}: ${samples[variant].keystroke.length} keystrokes measured, expected ${perEditor}`);
        }
        figures[variant] = { keystroke: median(samples[variant].keystroke), transactions: median(samples[variant].transactions) };
      }
      ratios.keystroke.push(figures.kovani.keystroke / figures.bare.keystroke);
      ratios.host.push(figures.host.keystroke / figures.bare.keystroke);
      ratios.transactions.push(figures.kovani.transactions / figures.bare.transactions);
      ratios.kit.push(figures.kovani.transactions / figures.kit.transactions);
      const line = (variant) =>
        `${variant} ${ms(figures[variant].keystroke)} (transactions ${ms(figures[variant].transactions)})`;
      console.log(
        `round ${number}: median keystroke ${variants.map(line).join(", ")}; ratio ${ratios.keystroke.at(-1).toFixed(3)}, host ratio ${ratios.host.at(-1).toFixed(3)}`,
      );
    }
    console.log(
      `transactions alone: kovani/bare ${median(ratios.transactions).toFixed(3)}, kovani/kit ${median(ratios.kit).toFixed(3)} (medians of rounds)`,
    );
    console.log(`figure editor_keystroke_ratio ${median(ratios.keystroke).toFixed(3)}`);
    console.log(`figure editor_host_keystroke_ratio ${median(ratios.host).toFixed(3)}`);
  } finally {
    await context?.close();
    await rm(workDir, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(`editor-typing: ${error instanceof Error ? error.message : error}`);
  process.exit(1);
});
