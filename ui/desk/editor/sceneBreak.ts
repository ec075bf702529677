import { InputRule, Node, canInsertNode, isNodeSelection } from "@tiptap/core";
import { Fragment, Slice, type Node as ProseMirrorNode, type Schema } from "@tiptap/pm/model";
import { NodeSelection, Plugin, PluginKey, TextSelection } from "@tiptap/pm/state";
import { SCENE_BREAK_TEXT } from "../../sync";

declare module "@tiptap/core" {
  interface Commands<ReturnType> {
    sceneBreak: {
      /** Inserts a scene break at the selection and puts the caret in the text after it. */
      setSceneBreak: () => ReturnType;
    };
  }
}

export interface SceneBreakOptions {
  /**
   * Whether the writer can make scene breaks here. Every schema holds the
   * node, so that stored pieces with scene breaks stay editable; only stories
   * on a service with books can gain new ones.
   */
  insertable: boolean;
}

/** The "* * *" between scenes of a story: a block of its own, never text. */
export const SceneBreak = Node.create<SceneBreakOptions>({
  name: "sceneBreak",
  group: "block",
  atom: true,
  selectable: true,
  draggable: false,

  addOptions() {
    return { insertable: true };
  },

  parseHTML() {
    return [{ tag: "div[data-scene-break]" }];
  },

  renderHTML() {
    return [
      "div",
      {
        "data-scene-break": "",
        role: "separator",
        "aria-label": "Scene break",
        contenteditable: "false",
        class: "scene-break",
      },
      SCENE_BREAK_TEXT,
    ];
  },

  renderText() {
    return SCENE_BREAK_TEXT;
  },

  addCommands() {
    return {
      setSceneBreak:
        () =>
        ({ chain, state }) => {
          if (!this.options.insertable || !canInsertNode(state, this.type)) return false;
          const { selection } = state;
          const insertion = chain();
          // A selected block keeps its place; the break goes after it.
          if (isNodeSelection(selection)) insertion.insertContentAt(selection.$to.pos, { type: this.name });
          else insertion.insertContent({ type: this.name });
          return insertion
            .command(({ tr, dispatch }) => {
              if (!dispatch) return true;
              const { $to } = tr.selection;
              const next = $to.nodeAfter;
              if (next?.isTextblock) {
                tr.setSelection(TextSelection.create(tr.doc, $to.pos + 1));
              } else if (next?.isBlock) {
                tr.setSelection(NodeSelection.create(tr.doc, $to.pos));
              } else if (next) {
                // Already at the start of the text that followed the caret.
                tr.setSelection(TextSelection.create(tr.doc, $to.pos));
              } else {
                // Nothing to write in after the break: give the writer a line.
                const end = $to.end();
                tr.insert(end, state.schema.nodes.paragraph!.create());
                tr.setSelection(TextSelection.create(tr.doc, end + 1));
              }
              tr.scrollIntoView();
              return true;
            })
            .run();
        },
    };
  },

  addInputRules() {
    if (!this.options.insertable) return [];
    const type = this.type;
    return [
      new InputRule({
        // Matched against the paragraph's text before the caret plus the typed character.
        find: /^(?:---|\*\*\*)$/,
        handler: ({ state, range }) => {
          const $start = state.doc.resolve(range.from);
          const paragraph = $start.parent;
          // Only a paragraph that held nothing but the first two characters.
          if (paragraph.type.name !== "paragraph" || paragraph.content.size !== range.to - range.from) return null;
          const paragraphPos = $start.before();
          const $paragraph = state.doc.resolve(paragraphPos);
          if (!$paragraph.parent.canReplaceWith($paragraph.index(), $paragraph.index(), type)) return null;
          const sceneBreak = type.create();
          const { tr } = state;
          tr.delete(range.from, range.to);
          tr.insert(paragraphPos, sceneBreak);
          tr.setSelection(TextSelection.create(tr.doc, paragraphPos + sceneBreak.nodeSize + 1));
        },
      }),
    ];
  },

  addProseMirrorPlugins() {
    if (this.options.insertable) return [];
    return [
      new Plugin({
        key: new PluginKey("sceneBreakPaste"),
        props: {
          // A passage copied from a story keeps its break as the line a writer would type.
          transformPasted: (slice) =>
            new Slice(sceneBreaksAsText(slice.content, this.editor.schema), slice.openStart, slice.openEnd),
        },
      }),
    ];
  },
});

function sceneBreaksAsText(fragment: Fragment, schema: Schema): Fragment {
  const nodes: ProseMirrorNode[] = [];
  fragment.forEach((node) => {
    if (node.type.name === "sceneBreak") nodes.push(schema.nodes.paragraph!.create(null, schema.text(SCENE_BREAK_TEXT)));
    else if (node.isLeaf) nodes.push(node);
    else nodes.push(node.copy(sceneBreaksAsText(node.content, schema)));
  });
  return Fragment.from(nodes);
}
