import { Editor, type Extensions } from "@tiptap/core";
import type { Transaction } from "@tiptap/pm/state";
import { StarterKit } from "@tiptap/starter-kit";
import { editorExtensions } from "../../../ui/desk/editor";
import { textOfDocument } from "../../../ui/sync";
import { openEditorHost } from "./hostVariant";
import { storyOfLength } from "./story";

/**
 * kovani: the story editor; bare: TipTap with StarterKit as it comes; kit: the
 * story editor's StarterKit configuration alone, without Kovani's extensions;
 * host: the desk's whole editor host (React, the hand-over, the desk session).
 */
export type Variant = "kovani" | "bare" | "kit" | "host";

export interface TypingSamples {
  /** Per keystroke, milliseconds from keydown until the browser and the editor were done with it. */
  keystroke: number[];
  /** Per keystroke, milliseconds spent applying and drawing the editor's transactions. */
  transactions: number[];
}

export interface EditorReport {
  /** The text-form length of the document. */
  length: number;
  /** Whether the typed text is in the document, in order. */
  typedArrived: boolean;
}

declare global {
  interface Window {
    typingBench: {
      /** Puts an editor of each variant on the page, holding a story of `length` characters. */
      open(variants: Variant[], length: number): Promise<void>;
      /** Moves the caret to `variant`'s editor; its keystrokes are measured while `measured`. */
      switchTo(variant: Variant, measured: boolean): void;
      samples(): Record<string, TypingSamples>;
      report(variant: Variant, typed: string): EditorReport;
    };
  }
}

interface Entry {
  editor: Editor;
  samples: TypingSamples;
  transactionTime: number;
}

const entries = new Map<Variant, Entry>();
let current: Entry | null = null;
let measuring = false;

// A keystroke is handled in its keydown, keypress and input events and in the
// mutation callbacks after them, where the editor reads what the browser typed
// and redraws. Each of these marks the time after it; the keystroke ends at
// the last mark before the next keydown.
let keyDownAt = -1;
let handledAt = 0;

function closeKeystroke(): void {
  if (keyDownAt < 0 || !current) return;
  current.samples.keystroke.push(handledAt - keyDownAt);
  current.samples.transactions.push(current.transactionTime);
  keyDownAt = -1;
}

function markHandled(): void {
  if (keyDownAt < 0) return;
  // Reading a layout figure makes style and layout of the change happen now.
  void document.body.offsetHeight;
  handledAt = performance.now();
}

// Work a keystroke leaves for later tasks (a view drawn again, its effects) counts too: two
// hops through the task queue, behind whatever the keystroke queued first.
const laterTasks = new MessageChannel();
let hopsLeft = 0;
laterTasks.port1.onmessage = () => {
  markHandled();
  hopsLeft -= 1;
  if (hopsLeft > 0) laterTasks.port2.postMessage(null);
};
function markHandledLater(): void {
  markHandled();
  if (keyDownAt < 0 || hopsLeft > 0) return;
  hopsLeft = 2;
  laterTasks.port2.postMessage(null);
}

window.addEventListener(
  "keydown",
  () => {
    closeKeystroke();
    if (!measuring || !current) return;
    keyDownAt = performance.now();
    handledAt = keyDownAt;
    current.transactionTime = 0;
  },
  { capture: true },
);
// Listeners on the window in the bubbling phase run after the editor's own.
for (const type of ["keydown", "keypress", "input"]) window.addEventListener(type, markHandledLater);

function extensionsOf(variant: Exclude<Variant, "host">): Extensions {
  const story = editorExtensions("story", "available");
  return variant === "kovani" ? story : variant === "kit" ? story.slice(0, 1) : [StarterKit];
}

window.typingBench = {
  async open(variants, length) {
    for (const variant of variants) {
      const element = document.createElement("div");
      element.className = "sheet";
      document.body.append(element);
      const editor =
        variant === "host"
          ? await openEditorHost(element, storyOfLength(length))
          : new Editor({ element, extensions: extensionsOf(variant), content: storyOfLength(length) });
      const entry: Entry = { editor, samples: { keystroke: [], transactions: [] }, transactionTime: 0 };
      const { view } = editor;
      const dispatch = view.dispatch.bind(view);
      view.dispatch = (tr: Transaction) => {
        const start = performance.now();
        dispatch(tr);
        entry.transactionTime += performance.now() - start;
      };
      // Created after the editor's own observer, so called after it.
      new MutationObserver(markHandledLater).observe(view.dom, {
        childList: true,
        characterData: true,
        subtree: true,
        attributes: true,
      });
      // Type at the end of a paragraph in the middle of the story.
      const { doc } = editor.state;
      let index = Math.floor(doc.childCount / 2);
      while (doc.child(index).type.name !== "paragraph") index++;
      let pos = 0;
      for (let i = 0; i <= index; i++) pos += doc.child(i).nodeSize;
      editor.commands.setTextSelection(pos - 1);
      entries.set(variant, entry);
    }
  },
  switchTo(variant, measured) {
    closeKeystroke();
    current = entries.get(variant)!;
    // The focus command waits for a frame; keystrokes must not.
    current.editor.view.focus();
    current.editor.commands.scrollIntoView();
    measuring = measured;
  },
  samples() {
    closeKeystroke();
    return Object.fromEntries(Array.from(entries, ([variant, entry]) => [variant, entry.samples]));
  },
  report(variant, typed) {
    const text = textOfDocument(entries.get(variant)!.editor.getJSON());
    return { length: text.length, typedArrived: text.includes(typed) };
  },
};
