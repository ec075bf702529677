import { useId, useState, type FormEvent } from "react";
import { Button } from "../../controls";
import { bookPageTexts, TITLE_FIELD_LIMIT, type BookKindTexts } from "../library";

export interface AddPieceFormProps {
  texts: BookKindTexts;
  /** Why a piece cannot be added now, or null. */
  blocked: string | null;
  /** Adds a piece with the trimmed title (left out when empty); answers the sentence of a refusal, or null. */
  add(title: string): Promise<string | null>;
}

/** A new chapter or poem, filed in the book. */
export function AddPieceForm({ texts, blocked, add }: AddPieceFormProps) {
  const [title, setTitle] = useState("");
  const [adding, setAdding] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const ids = useId();

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (adding || blocked !== null) return;
    setAdding(true);
    setFailure(null);
    const refused = await add(title.trim());
    setAdding(false);
    if (refused === null) setTitle("");
    else setFailure(refused);
  }

  return (
    <form className="book-add" onSubmit={(event) => void submit(event)} aria-labelledby={`${ids}-heading`}>
      <h2 id={`${ids}-heading`} className="book-page__heading">
        {texts.addHeading}
      </h2>
      <label className="book-field" htmlFor={`${ids}-title`}>
        {bookPageTexts.workingTitleField}
      </label>
      <div className="book-add__row">
        <input
          id={`${ids}-title`}
          className="library-field"
          value={title}
          maxLength={TITLE_FIELD_LIMIT}
          placeholder={texts.workingTitlePlaceholder}
          onChange={(event) => setTitle(event.target.value)}
        />
        <Button type="submit" isDisabled={adding || blocked !== null} aria-busy={adding} title={blocked ?? undefined}>
          {adding ? bookPageTexts.adding : texts.addButton}
        </Button>
      </div>
      {blocked !== null && <p className="meta">{blocked}</p>}
      {failure !== null && (
        <p className="book-page__failure" role="alert">
          {failure}
        </p>
      )}
    </form>
  );
}
