import { at } from "./recordFixtures";

// Small valid results of the writing tools as the service sends them, for
// tests to start from. Tests only.

const stored = { shortId: "r8Kq2xZ", versionNumber: 3, permalinkPath: "/runs/r8Kq2xZ/" };

export const reviewVerdicts = {
  "poem-rater": {
    overallScore: 7.5,
    scores: { imagery: 8, rhythm: 6.5, originality: 7, emotion: 8, craft: 7 },
    basics: ["Line 4 drops its article."],
    whatsWorking: [{ note: "The turn lands.", excerpt: "and yet the tide" }],
    suggestions: [{ note: "Cut the second adjective.", excerpt: null }],
    oneLineVerdict: "A tide poem that earns its turn.",
    encouragement: "Keep the ending.",
  },
  "poem-checker": {
    overallVerdict: "Clean, with two slips.",
    grammarIssues: [{ line: 2, issue: "Tense shifts.", suggestion: "Keep the past." }],
    spellingIssues: [{ word: "recieve", line: 5, suggestion: "receive" }],
    rhymeNotes: [{ lineA: 1, lineB: 3, status: "slant", note: "night / white is close." }],
    meterNotes: [{ line: 4, observation: "An extra syllable." }],
    weakLines: [{ line: 6, why: "Filler.", direction: "Name the thing." }],
    strengths: ["Sound patterning."],
    formNotes: null,
  },
  "poem-analyzer": {
    summary: "A speaker waits for the tide.",
    tone: "Patient.",
    context: "A sea poem.",
    themes: ["waiting"],
    lineByLine: [{ stanza: "1", gloss: "The shore at dusk." }],
    symbols: [{ symbol: "tide", meaning: "time" }],
    faq: [
      { q: "Who speaks?", a: "A watcher." },
      { q: "Where?", a: "A shore." },
      { q: "When?", a: "Dusk." },
    ],
  },
  "story-rater": {
    overallScore: 6,
    scores: { prose: 6, character: 7, plot: 5, originality: 6, emotion: 6, dialogue: 5.5 },
    whatsWorking: ["The opening image."],
    suggestions: ["Cut the second scene."],
    oneLineVerdict: "A quiet story with a strong start.",
    encouragement: "Keep going.",
  },
  "story-checker": {
    overallVerdict: "Mostly clean.",
    grammar: [{ excerpt: "he run", fix: "he ran" }],
    weakSentences: [],
    showVsTell: [{ excerpt: "She was sad.", fix: "Show her leaving the cup." }],
    dialogue: [],
    pacing: [{ excerpt: "Then, later,", note: "The middle sags." }],
    pov: [],
    strengths: ["Dialogue rhythm."],
  },
  "story-analyzer": {
    summary: "A ferryman's last crossing.",
    pov: "Close third.",
    toneAndStyle: "Plain, wry.",
    themes: ["endings"],
    characters: [{ name: "Ansel", role: "ferryman", note: "Tired." }],
    plot: [{ section: "Opening", gloss: "The river at dawn." }],
    devices: [{ device: "motif", example: "the bell", effect: "Marks time." }],
    faq: [
      { q: "Who tells it?", a: "A narrator close to Ansel." },
      { q: "What changes?", a: "He lets go." },
      { q: "Why the bell?", a: "It counts the crossings." },
    ],
  },
};

export type ReviewFixtureTool = keyof typeof reviewVerdicts;

/** The review result of tool with its fixture verdict. */
export function reviewResult(tool: ReviewFixtureTool, verdict: object = reviewVerdicts[tool]) {
  return { tool, ...stored, verdict };
}

export const storedRunOf = (tool: ReviewFixtureTool) => ({ ...reviewResult(tool), versionId: 12, createdAt: at });

export const reportResults = {
  echoes: {
    report: "echoes",
    ok: true,
    unit: "line",
    items: [{ term: "tide", type: "word", count: 3, units: [0, 3, 8] }],
    wordCount: 42,
    score: 7.14,
  },
  rhythm: { report: "rhythm", ok: true, unit: "sentence", lengths: [0, 10], mean: 5, stdev: 5, verdict: "long swells" },
  pacing: {
    report: "pacing",
    ok: true,
    unit: "stanza",
    units: [
      { index: 0, wordCount: 20, dialogueRatio: 0, weight: 1 },
      { index: 1, wordCount: 8, dialogueRatio: 0.25, weight: 0 },
    ],
  },
  "meter-wobble": {
    report: "meter-wobble",
    ok: true,
    dominant: "iambic pentameter",
    conforming: 3,
    total: 4,
    wobbles: [{ index: 2, text: "And the tide went out", syllables: 5, hint: null }],
    note: null,
  },
  "dialogue-tags": {
    report: "dialogue-tags",
    ok: true,
    saidCount: 2,
    alternativeCount: 1,
    adverbAfterTagCount: 1,
    densityPer1000Words: 12.5,
    instances: [{ line: 0, term: "hissed", type: "alternative", adverb: "angrily", context: "she hissed angrily" }],
  },
  "cliched-rhymes": {
    report: "cliched-rhymes",
    ok: true,
    analysis: { items: [{ pair: "heart / apart", verdict: "cliche", note: "" }], summary: "One worn pair." },
  },
  "abstract-concrete": {
    report: "abstract-concrete",
    ok: true,
    analysis: {
      lines: [
        { index: 0, lean: "concrete" },
        { index: 1, lean: "abstract", note: "Hope." },
      ],
      ratio: "1:1",
      summary: "Balanced.",
    },
  },
  benchmark: {
    report: "benchmark",
    ok: true,
    comparison: {
      formKey: "sonnet",
      sampleSize: 120,
      rows: [
        {
          stat: "syllables",
          label: "Syllables per line",
          draft: 10.2,
          p25: 9.5,
          p50: 10,
          p75: 10.5,
          mean: 10.1,
          position: "within the middle half",
        },
      ],
    },
    narration: { reading: "Close to the middle.\n\nA steady line.", standouts: [{ stat: "syllables", note: "Even." }] },
  },
};

export const reportRefusal = { report: "meter-wobble", ok: false, error: "wrong-kind", note: "Meter wobble reads poems." };

export const analysedLine = {
  index: 0,
  text: "The fire burns",
  syllables: 4,
  words: [
    { word: "The", syllables: 1, stress: "0", unknown: false, overridden: false },
    { word: "fire", syllables: 2, stress: "10", unknown: false, overridden: true },
    { word: "burns", syllables: 1, stress: "1", unknown: false, overridden: false },
  ],
  pattern: "0101",
  meterHint: null,
  rhymeLetter: "A",
  endWord: "burns",
};

export const analysisResult = {
  analysis: {
    lines: [
      analysedLine,
      { index: 1, text: "", syllables: 0, words: [], pattern: "", meterHint: null, rhymeLetter: null, endWord: null },
    ],
    meterSummary: null,
    rhymeScheme: "A",
  },
  formSlug: "villanelle",
  checks: [
    { rule: "line-count", label: "19 lines", passed: false, observed: 2, expected: 19 },
    { rule: "haiku-syllables", label: "5-7-5 syllables", passed: "approx", observed: "5-8-5", note: "Line 2 runs long." },
  ],
  overrides: { fire: { syllables: 2, stress: "10" }, heaven: { syllables: 1 } },
};

export const passageNote = {
  observations: ["The verbs carry it."],
  suggestions: [],
  passageRole: "The turn.",
  integrity: false,
};

export const readAloud = { durationSec: 12.4, bodyHash: "abc123" };

export const scaffold = {
  slug: "villanelle",
  name: "Villanelle",
  blurb: "Nineteen lines on two refrains.",
  lineTemplate: Array.from({ length: 19 }, (_, line) => `Line ${line + 1}`),
  refrains: [
    { sourceLine: 1, repeatAt: [6, 12, 18] },
    { sourceLine: 3, repeatAt: [9, 15, 19] },
  ],
  rotation: null,
};

export const craftCollections = {
  collections: [
    {
      key: "sound",
      label: "Sound",
      devices: [{ slug: "internal-rhyme", name: "Internal rhyme", path: "/devices/internal-rhyme/" }],
    },
    { key: "meter", label: "Meter", devices: [] },
  ],
};

export const devicePage = {
  slug: "anaphora",
  name: "Anaphora",
  path: "/devices/anaphora/",
  introMd: "Repeating the **start** of lines.",
  howToSpotMd: null,
  howToWriteMd: "Begin again.",
  examples: [
    {
      lineExcerpt: "I celebrate myself, and sing myself,",
      why: "The repeated self.",
      poemTitle: "Song of Myself",
      poetName: "Walt Whitman",
      poemPath: null,
    },
  ],
  faq: [{ q: "Is it the same as epistrophe?", a: "No: that repeats *endings*." }],
};

export const rhymes = { word: "night", perfect: ["light", "bright"], slant: ["bride"] };

const citation = {
  date: "2025-02-10",
  title: "Tide",
  tool: "Poem rater",
  onFile: true,
  toolKey: "poem-rater",
  shortId: "r8Kq2xZ",
};

export const arcReportSummary = {
  id: 4,
  piecesCount: 6,
  resultsCount: 9,
  creditsCharged: 3,
  spanStart: "2025-01-01T09:00:00Z",
  spanEnd: at,
  createdAt: at,
};

export const arcReport = {
  ...arcReportSummary,
  analysis: {
    headline: "Your endings keep turning to the sea.",
    recurring: [{ note: "Endings reach for water.", evidence: ["“the tide”"], cited: [citation] }],
    moved: [
      {
        dimension: "Imagery",
        from: { ...citation, score: 5 },
        to: { ...citation, date: "2025-02-28", onFile: false, score: 7.5 },
        reading: "Sharper nouns.",
      },
    ],
    dropped: [{ note: "Filler adjectives.", lastSeen: citation }],
    conversations: "",
    next: "Try a poem with **no** water in it.",
  },
};

export const arcOverview = {
  cost: 3,
  currency: "credits",
  balance: { now: 10, after: 7 },
  eligibility: {
    eligible: true,
    pieces: 6,
    scoredPieces: 4,
    needed: { scored: 3, any: 5 },
    spanStart: "2025-01-01T09:00:00Z",
    spanEnd: at,
  },
  reports: [arcReportSummary],
};

export const workshopTranscript = {
  draftId: 7,
  messages: [
    { id: 1, role: "user", content: "Is the ending earned?", draftRev: null, createdAt: at },
    { id: 2, role: "assistant", content: "Mostly.", draftRev: 3, createdAt: at },
  ],
  truncated: false,
  nextMessageCost: 1,
};
