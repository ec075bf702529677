import { useEffect, useId, useRef, useState, type FormEvent } from "react";
import { Button } from "../../controls";
import type { BookRecord } from "../../service";
import { bookKindTexts, bookPageTexts, DESCRIPTION_FIELD_LIMIT, TITLE_FIELD_LIMIT } from "../library";

export interface BookDetailsFormProps {
  book: BookRecord;
  /** Why the details cannot be saved now, or null. */
  blocked: string | null;
  /** Sends both fields; answers the sentence of a refusal, or null when they were saved. */
  save(title: string, description: string): Promise<string | null>;
  /** Changes each time the title field should take the focus (a rename asked for), else null. */
  focusTitle: string | null;
}

/** The book's title and description, saved together. */
export function BookDetailsForm({ book, blocked, save, focusTitle }: BookDetailsFormProps) {
  const [title, setTitle] = useState(book.title);
  const [description, setDescription] = useState(book.description);
  const [saving, setSaving] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const titleField = useRef<HTMLInputElement>(null);
  const ids = useId();

  // New values from the service replace the fields; typing is kept while they stay the same.
  const [shownFor, setShownFor] = useState({ title: book.title, description: book.description });
  if (shownFor.title !== book.title || shownFor.description !== book.description) {
    setShownFor({ title: book.title, description: book.description });
    setTitle(book.title);
    setDescription(book.description);
  }
  const current = useRef(book);
  useEffect(() => {
    current.current = book;
  });

  useEffect(() => {
    if (focusTitle === null) return;
    titleField.current?.focus();
    titleField.current?.select();
  }, [focusTitle]);

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (saving || blocked !== null) return;
    setSaving(true);
    setFailure(null);
    const refused = await save(title.trim(), description);
    setSaving(false);
    if (refused !== null) {
      setFailure(refused);
      setTitle(current.current.title);
      setDescription(current.current.description);
    }
  }

  return (
    <form className="book-details" onSubmit={(event) => void submit(event)}>
      <label className="book-field" htmlFor={`${ids}-title`}>
        {bookPageTexts.titleField}
      </label>
      <input
        ref={titleField}
        id={`${ids}-title`}
        className="library-field"
        data-book-title-field=""
        value={title}
        maxLength={TITLE_FIELD_LIMIT}
        onChange={(event) => setTitle(event.target.value)}
      />
      <label className="book-field" htmlFor={`${ids}-description`}>
        {bookPageTexts.descriptionField}
      </label>
      <textarea
        id={`${ids}-description`}
        className="library-field book-details__description"
        value={description}
        maxLength={DESCRIPTION_FIELD_LIMIT}
        placeholder={bookKindTexts(book.kind).descriptionPlaceholder}
        rows={3}
        onChange={(event) => setDescription(event.target.value)}
      />
      <div className="book-page__actions">
        <Button type="submit" isDisabled={saving || blocked !== null} aria-busy={saving} title={blocked ?? undefined}>
          {saving ? bookPageTexts.savingDetails : bookPageTexts.saveDetails}
        </Button>
        {blocked !== null && <span className="meta">{blocked}</span>}
      </div>
      {failure !== null && (
        <p className="book-page__failure" role="alert">
          {failure}
        </p>
      )}
    </form>
  );
}
