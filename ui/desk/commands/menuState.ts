// What the menu shows besides which commands are handled: labels, check marks and the
// conditions of the items. The main screen and the open editor each publish their part; the
// menu reads the merge.

export type MenuTheme = "light" | "dark" | "sepia";

export interface MenuLabel {
  label: string;
  enabled: boolean;
}

export interface MenuState {
  theme: MenuTheme;
  /** A piece is open that is neither deleted nor gone. */
  hasOpenDocument: boolean;
  openDocumentArchived: boolean;
  inspectorOpen: boolean;
  /** The open piece is a story and the service keeps books. */
  sceneBreak: boolean;
  passageNoteAvailable: boolean;
  submitReview: { rate: MenuLabel; check: MenuLabel; analyze: MenuLabel };
  readAloud: MenuLabel;
  gutter: { on: boolean; enabled: boolean; rhymeColoursOn: boolean; rhymeColoursEnabled: boolean; scansionLine: boolean };
  newItems: { poem: boolean; story: boolean; book: boolean };
  pinVersion: boolean;
  exportPiece: boolean;
  deletePiece: boolean;
  trashServed: boolean;
  regions: { progress: boolean; arc: boolean };
  autoCheckUpdates: boolean;
}

const creditLabel = (name: string): MenuLabel => ({ label: `${name} · 1 credit`, enabled: false });

export const defaultMenuState: Readonly<MenuState> = Object.freeze({
  theme: "light",
  hasOpenDocument: false,
  openDocumentArchived: false,
  inspectorOpen: false,
  sceneBreak: false,
  passageNoteAvailable: false,
  submitReview: {
    rate: creditLabel("Rate this draft"),
    check: creditLabel("Check this draft"),
    analyze: creditLabel("Analyze this draft"),
  },
  readAloud: creditLabel("Read aloud"),
  gutter: { on: false, enabled: false, rhymeColoursOn: false, rhymeColoursEnabled: false, scansionLine: false },
  newItems: { poem: true, story: true, book: true },
  pinVersion: false,
  exportPiece: false,
  deletePiece: false,
  trashServed: false,
  regions: { progress: false, arc: false },
  autoCheckUpdates: false,
});

export interface MenuStateStore {
  /** Sets one owner's part (replacing its earlier part); the answer withdraws it. */
  publish(owner: string, part: Partial<MenuState>): () => void;
  getSnapshot(): MenuState;
  subscribe(listener: () => void): () => void;
}

/** Parts merge in the order their owners first published; a later owner wins a shared key. */
export function createMenuStateStore(): MenuStateStore {
  const parts = new Map<string, Partial<MenuState>>();
  const listeners = new Set<() => void>();
  let snapshot: MenuState = { ...defaultMenuState };

  const rebuild = () => {
    snapshot = Object.assign({ ...defaultMenuState }, ...parts.values()) as MenuState;
    for (const listener of [...listeners]) listener();
  };

  return {
    publish(owner, part) {
      parts.set(owner, part);
      rebuild();
      return () => {
        if (parts.get(owner) !== part) return;
        parts.delete(owner);
        rebuild();
      };
    },
    getSnapshot: () => snapshot,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
