// The editor's configuration of TipTap for poems and stories: the extension
// set per kind, the scene-break node, the character limit, rhyme tints and
// the check of which stored documents it can hold unchanged.

import "./editor.css";

export { EDITOR_PLACEHOLDER, editorExtensions, sceneBreakInsertable } from "./editorExtensions";
export { SceneBreak, type SceneBreakOptions } from "./sceneBreak";
export { CharacterLimit, characterCountKey, countCharacters, textOfNode, type CharacterLimitOptions } from "./characterLimit";
export { RhymeTint, rhymeFamilies, rhymeTintKey, updateRhymeTint, type RhymeFamily, type RhymeTintSpan } from "./rhymeTint";
export { schemaForKind } from "./schema";
export { isSupportedDocument } from "./supportedDocument";
