import { useId, useState, type FormEvent } from "react";
import { useNavigate } from "react-router";
import { Button, Dialog, DialogActions } from "../../controls";
import { useAccount } from "../../service/account/AccountProvider";
import { capabilityGate } from "../../service/account/capabilities";
import type { PieceRouteState } from "../gone/useGoneActions";
import {
  capSentence,
  newBookKinds,
  newBookRequest,
  newBookTexts,
  TITLE_FIELD_LIMIT,
  useBookList,
  type BookKind,
  type PlanLimits,
} from "../library";
import { deskPath, projectPath } from "../routePaths";
import { useEngine } from "../session";
import "./libraryControls.css";
import "./libraryDialogs.css";

export interface NewBookDialogProps {
  open: boolean;
  onClose(): void;
}

const kindLabels: Readonly<Record<BookKind, string>> = {
  story: newBookTexts.proseKind,
  poem_collection: newBookTexts.poetryKind,
};

/**
 * Starts a book: its kind and title. A prose book starts with its first chapter open, title
 * first, when the service offers one; otherwise the new book's page opens. While the book is
 * being made the dialog stays.
 */
export function NewBookDialog({ open, onClose }: NewBookDialogProps) {
  const [creating, setCreating] = useState(false);
  return (
    <Dialog
      title={newBookTexts.label}
      isOpen={open}
      isDismissable={!creating}
      onOpenChange={(next) => {
        if (!next && !creating) onClose();
      }}
      className="new-book"
      modalClassName="new-book-dialog"
    >
      <NewBookForm creating={creating} setCreating={setCreating} onClose={onClose} />
    </Dialog>
  );
}

interface NewBookFormProps {
  creating: boolean;
  setCreating(creating: boolean): void;
  onClose(): void;
}

/** The dialog's fields, made afresh each time it opens. */
function NewBookForm({ creating, setCreating, onClose }: NewBookFormProps) {
  const [kind, setKind] = useState<BookKind>(newBookKinds[0] ?? "story");
  const [title, setTitle] = useState("");
  const [failure, setFailure] = useState<string | null>(null);
  const session = useEngine();
  const account = useAccount();
  const { createProject } = useBookList();
  const navigate = useNavigate();
  const ids = useId();
  const blocked = capabilityGate(account.capability("projects"), session.online);
  const limits: PlanLimits = account.account?.caps ?? null;

  async function create(event: FormEvent) {
    event.preventDefault();
    if (creating || blocked !== null) return;
    setCreating(true);
    setFailure(null);
    const request = newBookRequest(kind, title, account.capability("books") === "available");
    let answer: Awaited<ReturnType<typeof createProject>>;
    try {
      answer = await createProject(request.kind, request.title ?? "", { withFirstChapter: request.withFirstChapter });
    } catch (error) {
      setCreating(false);
      setFailure(capSentence(error, limits, newBookTexts.failed));
      return;
    }
    // The first chapter comes to the desk from the service before it opens.
    const first = answer.firstPiece === undefined ? null : await session.pullDocument(answer.firstPiece.document.id);
    setCreating(false);
    onClose();
    if (first !== null) navigate(deskPath(first.localId), { state: { caret: "title" } satisfies PieceRouteState });
    else navigate(projectPath(answer.project.id));
  }

  return (
    <form className="new-book__form" onSubmit={(event) => void create(event)}>
      <div className="new-book__kinds">
        {newBookKinds.map((choice) => (
          <label key={choice} className="new-book__kind">
            <input
              type="radio"
              name={`${ids}-kind`}
              value={choice}
              checked={kind === choice}
              disabled={creating}
              onChange={() => setKind(choice)}
            />
            {kindLabels[choice]}
          </label>
        ))}
      </div>
      <label className="new-book__label" htmlFor={`${ids}-title`}>
        {newBookTexts.titleField}
      </label>
      <input
        id={`${ids}-title`}
        className="library-field"
        data-new-book-title=""
        // The writer came to type a title: the field takes the focus when the dialog opens.
        autoFocus
        value={title}
        maxLength={TITLE_FIELD_LIMIT}
        placeholder={newBookTexts.titlePlaceholder}
        readOnly={creating}
        onChange={(event) => setTitle(event.target.value)}
      />
      {failure !== null && (
        <p className="new-book__failure" role="alert">
          {failure}
        </p>
      )}
      <DialogActions>
        <Button isDisabled={creating} onPress={onClose}>
          {newBookTexts.cancel}
        </Button>
        <Button
          type="submit"
          variant="primary"
          isDisabled={creating || blocked !== null}
          aria-busy={creating}
          title={blocked ?? undefined}
        >
          {creating && <span className="library-busy" aria-hidden="true" />}
          {creating ? newBookTexts.starting : newBookTexts.start}
        </Button>
      </DialogActions>
      {blocked !== null && (
        <p className="new-book__blocked" data-new-book-blocked="">
          {blocked}
        </p>
      )}
    </form>
  );
}
