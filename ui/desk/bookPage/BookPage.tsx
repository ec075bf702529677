import { useCallback, useEffect, useId, useMemo, useRef, useState, type ReactNode } from "react";
import { useLocation, useNavigate, useParams, useSearchParams } from "react-router";
import { Button } from "../../controls";
import { DeskApiError, type BookAnswer, type BookPiece } from "../../service";
import { useAccount } from "../../service/account/AccountProvider";
import { capabilityGate, soonSentence } from "../../service/account/capabilities";
import { displayTitle, type StoredDocument } from "../../sync";
import { useDeskPage } from "../deskPage/DeskPageProvider";
import {
  bookKindLabel,
  bookKindTexts,
  bookPageTexts,
  capSentence,
  projectIdOfParam,
  useBookList,
  useLibraryActions,
  type PlanLimits,
} from "../library";
import { deskPath, routePaths } from "../routePaths";
import { useEngine } from "../session";
import { StatusLine, useAccountFigures } from "../statusLine";
import { AddPieceForm } from "./AddPieceForm";
import { BookDetailsForm } from "./BookDetailsForm";
import { BookPieceList } from "./BookPieceList";
import { useBookReorder } from "./useBookReorder";
import "../libraryDialogs/libraryControls.css";
import "./bookPage.css";

type HeldStatus = "loading" | "shown" | "missing";

/**
 * The book as the book list holds it, fetched when the page opens and again on `refetch`. The
 * book is missing when the service says it has no such book, or when nothing is held and it
 * cannot be fetched; a failed fetch of a held book keeps showing what is held.
 */
function useHeldBook(projectId: number): { held: BookAnswer | undefined; status: HeldStatus; refetch: () => Promise<void> } {
  const { details, getProject } = useBookList();
  const held = details.get(projectId);
  const [answered, setAnswered] = useState(false);
  const [missing, setMissing] = useState(false);
  const heldNow = useRef(held);
  heldNow.current = held;

  const refetch = useCallback(async () => {
    try {
      await getProject(projectId);
      setMissing(false);
    } catch (error) {
      const notFound = error instanceof DeskApiError && error.code === "not_found";
      if (notFound || heldNow.current === undefined) setMissing(true);
    }
    setAnswered(true);
  }, [getProject, projectId]);

  useEffect(() => {
    void refetch();
  }, [refetch]);

  const status: HeldStatus = missing ? "missing" : held !== undefined ? "shown" : answered ? "missing" : "loading";
  return { held, status, refetch };
}

/** The book page: a book's details, its pieces in order, and what can be done with it. */
export function BookPage() {
  const { projectId: param } = useParams();
  const projectId = projectIdOfParam(param);
  return (
    <section className="book-page" data-route="project" data-project-id={param ?? ""}>
      {projectId === null ? <MissingBook /> : <BookOfId key={projectId} projectId={projectId} />}
    </section>
  );
}

/** The foot of the page: the screen's sentence, and the book's figures when it is shown. */
function BookStatusLine({ book }: { book?: { pieces: number; editedAt: string } }) {
  const { sentence } = useDeskPage();
  const { online } = useEngine();
  const figures = useAccountFigures();
  return (
    <div className="desk-page__status">
      <StatusLine sentence={sentence} online={online} {...figures} book={book} />
    </div>
  );
}

function MissingBook() {
  const navigate = useNavigate();
  return (
    <>
      <div className="book-page__content book-page__missing">
        <h1 className="book-page__title">{bookPageTexts.notOnDesk}</h1>
        <Button onPress={() => navigate(routePaths.home)}>{bookPageTexts.backToDesk}</Button>
      </div>
      <BookStatusLine />
    </>
  );
}

function BookOfId({ projectId }: { projectId: number }) {
  const { held, status, refetch } = useHeldBook(projectId);
  if (status === "missing") return <MissingBook />;
  if (held === undefined) {
    // Nothing to show until the first answer.
    return (
      <>
        <div className="book-page__content" aria-busy="true" />
        <BookStatusLine />
      </>
    );
  }
  return <ShownBook projectId={projectId} held={held} refetch={refetch} />;
}

function ShownBook({ projectId, held, refetch }: { projectId: number; held: BookAnswer; refetch: () => Promise<void> }) {
  const navigate = useNavigate();
  const location = useLocation();
  const [params] = useSearchParams();
  const session = useEngine();
  const account = useAccount();
  const bookList = useBookList();
  const actions = useLibraryActions();
  const { say } = useDeskPage();
  const [changing, setChanging] = useState(false);
  const ids = useId();

  const book = held.project;
  const texts = bookKindTexts(book.kind);
  const archived = book.archivedAt !== null;
  const blocked = capabilityGate(account.capability("projects"), session.online);
  const trashServed = account.capability("trash") === "available";
  const limits: PlanLimits = account.account?.caps ?? null;

  const copies = useMemo(() => {
    const byId = new Map<number, StoredDocument>();
    for (const doc of session.documents) if (doc.id !== null) byId.set(doc.id, doc);
    return byId;
  }, [session.documents]);
  const localCopyOf = (piece: BookPiece) => copies.get(piece.id) ?? null;

  const reorder = useBookReorder({
    projectId,
    held,
    blocked,
    limits,
    reorderPieces: bookList.reorderPieces,
    refetch,
    say,
    titleOf: (piece) => localCopyOf(piece)?.title ?? piece.title,
  });

  const open = (piece: BookPiece) => {
    const copy = localCopyOf(piece);
    if (copy !== null) navigate(deskPath(copy.localId));
  };

  async function saveDetails(title: string, description: string): Promise<string | null> {
    try {
      await bookList.updateProject(projectId, { title, description });
    } catch (error) {
      return capSentence(error, limits, bookPageTexts.detailsFailed);
    }
    await refetch();
    return null;
  }

  async function addPiece(title: string): Promise<string | null> {
    try {
      // The book list fetches the book again once the piece is filed.
      await bookList.createPiece(projectId, title === "" ? undefined : title);
      return null;
    } catch (error) {
      return capSentence(error, limits, bookPageTexts.addFailed);
    }
  }

  async function setAside(aside: boolean) {
    if (changing || blocked !== null) return;
    setChanging(true);
    try {
      await bookList.archiveProject(projectId, aside);
      await refetch();
    } catch (error) {
      say(capSentence(error, limits, bookPageTexts.changeFailed), { tone: "alert" });
    } finally {
      setChanging(false);
    }
  }

  async function moveToTrash() {
    if (changing || blocked !== null) return;
    setChanging(true);
    const result = await actions.trashBookFromDesk(projectId, { openLocalId: null, onBookPage: true });
    setChanging(false);
    if (result.leave) navigate(routePaths.home);
  }

  const changeButtons = (setAsideButton: ReactNode) => (
    <div className="book-page__actions">
      {setAsideButton}
      {trashServed && (
        <Button
          variant="danger"
          isDisabled={changing || blocked !== null}
          title={blocked ?? undefined}
          onPress={() => void moveToTrash()}
        >
          {bookPageTexts.moveToTrash}
        </Button>
      )}
      {blocked !== null && <span className="meta">{blocked}</span>}
    </div>
  );

  const pieces = reorder.pieces;
  return (
    <>
      <div className="book-page__content">
        <header className="book-page__masthead">
          <h1 className="book-page__title">{displayTitle(book.title)}</h1>
          <p className="book-page__kind">
            {bookKindLabel(book.kind)}
            {archived && ` ${bookPageTexts.archivedMark}`}
          </p>
        </header>

        {archived && (
          <section className="book-page__notice" data-book-set-aside="">
            <p>{bookPageTexts.setAsideNotice}</p>
            {changeButtons(
              <Button
                variant="primary"
                isDisabled={changing || blocked !== null}
                title={blocked ?? undefined}
                onPress={() => void setAside(false)}
              >
                {bookPageTexts.restoreBook}
              </Button>,
            )}
          </section>
        )}

        <BookDetailsForm
          book={book}
          blocked={blocked}
          save={saveDetails}
          focusTitle={params.get("rename") === "1" ? location.key : null}
        />

        {pieces.length > 0 && <BookExport />}

        <section className="book-page__section" aria-labelledby={`${ids}-pieces`}>
          <h2 id={`${ids}-pieces`} className="book-page__heading">
            {texts.piecesHeading}
          </h2>
          {pieces.length === 0 ? (
            <p className="book-page__empty">{texts.emptyPieces}</p>
          ) : (
            <BookPieceList
              pieces={pieces}
              localCopyOf={localCopyOf}
              blocked={blocked}
              running={reorder.running}
              move={reorder.move}
              open={open}
              now={new Date()}
            />
          )}
          <p className="visually-hidden" aria-live="polite" data-book-announcement="">
            {reorder.announcement}
          </p>
        </section>

        <AddPieceForm texts={texts} blocked={blocked} add={addPiece} />

        {!archived && (
          <section className="book-page__section book-page__set-aside">
            <p>{texts.setAsidePrompt}</p>
            {changeButtons(
              <Button isDisabled={changing || blocked !== null} title={blocked ?? undefined} onPress={() => void setAside(true)}>
                {bookPageTexts.setBookAside}
              </Button>,
            )}
          </section>
        )}
      </div>
      <BookStatusLine book={{ pieces: pieces.length, editedAt: book.updatedAt }} />
    </>
  );
}

/** Saving the whole book as a document is not offered yet: the buttons show where it will be. */
function BookExport() {
  const ids = useId();
  return (
    <section className="book-page__section" aria-labelledby={`${ids}-export`} data-book-export="">
      <h2 id={`${ids}-export`} className="book-page__heading">
        Export
      </h2>
      <div className="book-page__actions">
        <Button isDisabled title={soonSentence}>
          DOCX
        </Button>
        <Button isDisabled title={soonSentence}>
          PDF
        </Button>
        <span className="meta">{soonSentence}</span>
      </div>
    </section>
  );
}
