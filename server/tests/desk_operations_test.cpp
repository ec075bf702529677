/*
 * Exercises the desk's draft, book and trash operations against a fresh SQLite database per test,
 * through the storage and the two accounts (`owner_` and `other_`) that `SqliteFixture` provides.
 * The helpers create a one-text draft, build an edit, and read the stored draft back. Together
 * they let each case drive saves, conflict resolution, book ordering, the plan's book cap and
 * trash refusals, then check both the returned result and what storage holds. Operation ids make
 * saves and resolutions replay their first answer, while a refused operation records nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "auth/crypto.h"
#include "desk/draft_answers.h"
#include "desk/drafts.h"
#include "desk/trash.h"
#include "sqlite_fixture.h"
#include "store/sqlite/sqlite_storage.h"
#include "text/document_text.h"

namespace kovani::server {
namespace {

// The desk's operations against the SQLite storage, each test on a fresh database file.
class DeskOperationsTest : public SqliteFixture {
 protected:
  // Crypto is initialised before the fixture opens its database.
  void SetUp() override {
    ASSERT_TRUE(initialiseCrypto());
    SqliteFixture::SetUp();
  }

  // Makes a "poem" draft titled "Title" from plain text. The tests then treat it as revision 1,
  // with revision 0 as the stale case. The client id should differ between calls, which is why the
  // cases number their ids.
  Draft create(const std::string& clientId, const std::string& text) {
    const auto created = createDraft(
        *storage_, owner_, {clientId, "poem", "Title", keptDocument(documentOfText(text))});
    EXPECT_FALSE(created.refused());
    return created.value().draft;
  }

  // An edit names its operation id, the revision it was typed on, the new document and,
  // optionally, a new title.
  DraftEdit edit(const std::string& opId, int64_t baseRev, const std::string& text,
                 std::optional<std::string> title = std::nullopt) {
    return {opId, baseRev, keptDocument(documentOfText(text)), std::move(title)};
  }

  // Reads the owner's stored draft; `value()` throws if no such draft exists.
  Draft stored(int64_t draftId) { return storage_->drafts().find(owner_, draftId).value(); }
};

// Names which of the three outcome types `saveDraft` is expected to return.
enum class Kind { unchanged, saved, conflicted };

// `revAfter`, `bodyAfter` and `versionsAfter` describe the stored draft and its version count
// after the save, whatever the outcome type.
struct SaveCase {
  const char* name;
  int64_t baseRev;
  const char* text;
  std::optional<std::string> title;
  Kind expected;
  int64_t revAfter;
  const char* bodyAfter;
  int64_t versionsAfter;
};

// A save on the current revision makes the next one; one typed on an older revision keeps the
// service's text and the writer's as a version; one that changes nothing is no edit, whatever
// revision it was typed on.
TEST_F(DeskOperationsTest, ASaveIsUnchangedSavedOrAConflictThatKeepsBothTexts) {
  // Every case starts from a new draft holding "first" at revision 1. Base revision 0 is therefore
  // stale: the unchanged text is still no edit, while new text there is a conflict, leaving
  // revision 1 and "first" stored and "second" kept as a version.
  const SaveCase cases[] = {
      {"same text on the revision", 1, "first", std::nullopt, Kind::unchanged, 1, "first", 0},
      {"same text on an old revision", 0, "first", std::nullopt, Kind::unchanged, 1, "first", 0},
      {"new text on the revision", 1, "second", std::nullopt, Kind::saved, 2, "second", 0},
      {"new title on the revision", 1, "first", "Another", Kind::saved, 2, "first", 0},
      {"new text on an old revision", 0, "second", std::nullopt, Kind::conflicted, 1, "first", 1},
  };
  int clients = 0;
  for (const SaveCase& test : cases) {
    SCOPED_TRACE(test.name);
    const Draft draft = create("client-" + std::to_string(++clients), "first");
    const auto result = saveDraft(*storage_, owner_, draft.id,
                                  edit("op-aaaaaaaa", test.baseRev, test.text, test.title));
    ASSERT_FALSE(result.refused());
    const SaveResult& outcome = result.value();
    switch (test.expected) {
      case Kind::unchanged:
        ASSERT_TRUE(std::holds_alternative<Unchanged>(outcome));
        EXPECT_EQ(std::get<Unchanged>(outcome).rev, test.revAfter);
        break;
      case Kind::saved:
        ASSERT_TRUE(std::holds_alternative<Saved>(outcome));
        EXPECT_EQ(std::get<Saved>(outcome).rev, test.revAfter);
        EXPECT_EQ(std::get<Saved>(outcome).body, test.bodyAfter);
        break;
      // The conflict does not advance the draft: the service's copy stays at revision 1, and the
      // writer's text survives only as a version with origin "conflict".
      case Kind::conflicted: {
        ASSERT_TRUE(std::holds_alternative<Conflicted>(outcome));
        const Conflicted& conflict = std::get<Conflicted>(outcome);
        EXPECT_EQ(conflict.server.rev, 1);
        const Version kept =
            storage_->versions().find(draft.id, conflict.conflictVersionId).value();
        EXPECT_EQ(kept.origin, "conflict");
        EXPECT_EQ(kept.body, test.text);
        break;
      }
    }
    const Draft after = stored(draft.id);
    EXPECT_EQ(after.rev, test.revAfter);
    EXPECT_EQ(after.body, test.bodyAfter);
    EXPECT_EQ(storage_->versions().count(draft.id), test.versionsAfter);
  }
}

// A retried operation id is answered exactly as the first time and changes nothing, even when
// its text differs; the kept answer is the one the desk read.
TEST_F(DeskOperationsTest, ARepeatedSaveIsAnsweredFromItsFirstRun) {
  // The first op moves revision 1 to 2. The second op, typed on revision 1, is now stale and
  // conflicts with status 409, which stores its text as a version.
  const Draft draft = create("client-1", "first");
  const DraftAnswer first =
      saveAnswer(saveDraft(*storage_, owner_, draft.id, edit("op-aaaaaaaa", 1, "second")).value());
  const DraftAnswer conflict =
      saveAnswer(saveDraft(*storage_, owner_, draft.id, edit("op-bbbbbbbb", 1, "third")).value());
  EXPECT_EQ(conflict.status, 409);

  for (const auto& [opId, answer] : {std::pair{"op-aaaaaaaa", first}, {"op-bbbbbbbb", conflict}}) {
    SCOPED_TRACE(opId);
    // Both replays use base revision 2 and different text, and would be new edits if the op ids
    // were not recognised. Each must return `Replayed` with the original status and body instead.
    const auto again = saveDraft(*storage_, owner_, draft.id, edit(opId, 2, "something else"));
    ASSERT_FALSE(again.refused());
    ASSERT_TRUE(std::holds_alternative<Replayed>(again.value()));
    const DraftAnswer replayed = saveAnswer(again.value());
    EXPECT_EQ(replayed.status, answer.status);
    EXPECT_EQ(replayed.body, answer.body);
  }
  // Nothing changed after the replays: revision 2, "second", and the single version from the
  // conflict.
  EXPECT_EQ(stored(draft.id).rev, 2);
  EXPECT_EQ(stored(draft.id).body, "second");
  EXPECT_EQ(storage_->versions().count(draft.id), 1);
}

// A refused save keeps nothing, not even its operation id: the same id may run again.
TEST_F(DeskOperationsTest, ARefusedSaveKeepsNothing) {
  const Draft draft = create("client-1", "first");
  // Forces the draft to `kMaxRevision` so that no save can make a new revision; only the third
  // case reaches that point.
  storage_->drafts().replaceContent(draft.id, *draft.contentJson, draft.body, draft.title,
                                    kMaxRevision, "t-late");
  struct RefusedCase {
    const char* name;
    int64_t userId;
    std::string text;
    RefusalKind expected;
  };
  // Each refusal reaches a different check: another account's draft is not found, 20001 characters
  // are over the piece limit, and the owner's valid save runs out of revisions.
  const RefusedCase cases[] = {
      {"another account's draft", other_, "second", RefusalKind::notFound},
      {"over the piece's limit", owner_, std::string(20001, 'a'), RefusalKind::pieceTooLong},
      {"no revision left", owner_, "second", RefusalKind::revisionsExhausted},
  };
  for (const RefusedCase& test : cases) {
    SCOPED_TRACE(test.name);
    const auto result =
        saveDraft(*storage_, test.userId, draft.id, edit("op-aaaaaaaa", kMaxRevision, test.text));
    ASSERT_TRUE(result.refused());
    EXPECT_EQ(result.refusal().kind, test.expected);
    // No recorded answer for the op id, which is why every case can reuse "op-aaaaaaaa".
    EXPECT_FALSE(storage_->drafts().recordedAnswer(draft.id, "op-aaaaaaaa"));
    EXPECT_EQ(stored(draft.id).body, "first");
  }
}

struct KeepMineCase {
  const char* name;
  const char* mine;
  bool displaces;
  int64_t appliedRev;
};

// Keeping the writer's text keeps the service's as a "displaced" version first, unless the
// draft already holds the writer's text.
TEST_F(DeskOperationsTest, KeepingMineKeepsTheDisplacedTextAsAVersion) {
  // With different text, the service's "server text" becomes a "displaced" version and the draft
  // moves to revision 2. With the same text, no version is kept and the revision stays at 1.
  const KeepMineCase cases[] = {
      {"a different text", "mine", true, 2},
      {"the text it holds", "server text", false, 1},
  };
  int clients = 0;
  for (const KeepMineCase& test : cases) {
    SCOPED_TRACE(test.name);
    const Draft draft = create("client-" + std::to_string(++clients), "server text");
    const MineToKeep mine{"op-mine0001", keptDocument(documentOfText(test.mine)), std::nullopt};
    const auto result = keepMine(*storage_, owner_, draft.id, mine);
    ASSERT_FALSE(result.refused());
    ASSERT_TRUE(std::holds_alternative<Resolution>(result.value()));
    const Resolution& resolution = std::get<Resolution>(result.value());
    EXPECT_EQ(resolution.appliedRev, test.appliedRev);
    EXPECT_EQ(resolution.document.body, test.mine);
    EXPECT_EQ(resolution.document.rev, test.appliedRev);
    EXPECT_EQ(resolution.displacedVersionId.has_value(), test.displaces);
    if (resolution.displacedVersionId) {
      const Version displaced =
          storage_->versions().find(draft.id, *resolution.displacedVersionId).value();
      EXPECT_EQ(displaced.origin, "displaced");
      EXPECT_EQ(displaced.body, "server text");
    }
    // Resending the same op id replays the first answer and keeps no second displaced version.
    const auto again = keepMine(*storage_, owner_, draft.id, mine);
    ASSERT_FALSE(again.refused());
    EXPECT_TRUE(std::holds_alternative<Replayed>(again.value()));
    EXPECT_EQ(resolveAnswer(again.value()).body, resolveAnswer(result.value()).body);
    EXPECT_EQ(storage_->versions().count(draft.id), test.displaces ? 1 : 0);
  }
}

// When the new revision cannot be made, the displaced version kept before it goes too.
TEST_F(DeskOperationsTest, ARefusedKeepMineRollsBackTheDisplacedVersion) {
  // At `kMaxRevision`, `keepMine` fails after it would have kept the displaced version. A version
  // count of 0 shows that version was removed with the refusal.
  const Draft draft = create("client-1", "server text");
  storage_->drafts().replaceContent(draft.id, *draft.contentJson, draft.body, draft.title,
                                    kMaxRevision, "t-late");
  const auto result = keepMine(*storage_, owner_, draft.id,
                               {"op-mine0001", keptDocument(documentOfText("mine")), std::nullopt});
  ASSERT_TRUE(result.refused());
  EXPECT_EQ(result.refusal().kind, RefusalKind::revisionsExhausted);
  EXPECT_EQ(storage_->versions().count(draft.id), 0);
}

struct OrderCase {
  const char* name;
  std::vector<int> order;  // indexes of the book's pieces; -1 names a loose piece
  bool accepted;
};

// An order must name each live piece of the book exactly once.
TEST_F(DeskOperationsTest, ABookTakesOnlyAnOrderOfExactlyItsPieces) {
  // Only a permutation of the three live pieces is accepted, including the unchanged order.
  // Dropping, repeating or adding a loose draft is refused as `orderStale`.
  const OrderCase cases[] = {
      {"a new order", {2, 0, 1}, true},
      {"the same order", {0, 1, 2}, true},
      {"a piece missing", {0, 1}, false},
      {"a piece twice", {0, 0, 1, 2}, false},
      {"a piece twice instead of another", {0, 0, 1}, false},
      {"a piece of no book", {0, 1, 2, -1}, false},
  };
  for (const OrderCase& test : cases) {
    SCOPED_TRACE(test.name);
    // Each case gets its own book of three empty pieces, and a loose draft whose client id comes
    // from the book id so it never repeats.
    const auto book = createBook(*storage_, owner_, "poem_collection", "Book", false);
    ASSERT_FALSE(book.refused());
    const int64_t bookId = book.value().book.book.id;
    std::vector<int64_t> pieces;
    for (int i = 0; i < 3; ++i)
      pieces.push_back(addBookPiece(*storage_, owner_, bookId, "").value().id);
    const int64_t loose = create("loose-" + std::to_string(bookId), "loose").id;
    std::vector<int64_t> order;
    for (int index : test.order) order.push_back(index < 0 ? loose : pieces[index]);

    const auto result = orderBook(*storage_, owner_, bookId, order);
    ASSERT_EQ(result.refused(), !test.accepted);
    // A refused order must leave the pieces in their creation order.
    std::vector<int64_t> expected = test.accepted ? order : pieces;
    if (!test.accepted) EXPECT_EQ(result.refusal().kind, RefusalKind::orderStale);
    std::vector<int64_t> found;
    for (const BookPiece& piece : readBook(*storage_, owner_, bookId).value().pieces)
      found.push_back(piece.draft.id);
    EXPECT_EQ(found, expected);
    // Out of the plan's count of books, for the next case.
    ASSERT_FALSE(trashBook(*storage_, owner_, bookId).refused());
  }
  // Another account on book id 1 with an empty order gets `notFound`, not `orderStale`.
  const auto stranger = orderBook(*storage_, other_, 1, {});
  ASSERT_TRUE(stranger.refused());
  EXPECT_EQ(stranger.refusal().kind, RefusalKind::notFound);
}

// The free plan holds three books: a fourth, or one brought back from being set aside or from
// Trash past that, is declined.
TEST_F(DeskOperationsTest, ThePlansBookCapCountsBooksNotSetAsideNorInTrash) {
  std::vector<int64_t> books;
  // Fills the free plan's three books. The `true` on the fourth asks for a first piece, but the
  // cap refuses it before anything is made.
  for (int i = 0; i < 3; ++i)
    books.push_back(createBook(*storage_, owner_, "story", "", false).value().book.book.id);
  auto fourth = createBook(*storage_, owner_, "story", "", true);
  ASSERT_TRUE(fourth.refused());
  EXPECT_EQ(fourth.refusal().kind, RefusalKind::cappedBooks);
  EXPECT_EQ(storage_->books().listLive(owner_).size(), 3u);

  // Setting one book aside and trashing another frees two places.
  ASSERT_FALSE(archiveBook(*storage_, owner_, books[0], true).refused());
  ASSERT_FALSE(trashBook(*storage_, owner_, books[1]).refused());
  // Asking for a first piece gives a book with one piece, and an empty title becomes "Untitled
  // book".
  const auto made = createBook(*storage_, owner_, "story", "", true);
  ASSERT_FALSE(made.refused());
  ASSERT_TRUE(made.value().firstPiece.has_value());
  EXPECT_EQ(made.value().book.pieceCount, 1);
  EXPECT_EQ(made.value().book.book.title, "Untitled book");
  // This fills the plan again, so bringing back either freed book is now over the cap.
  ASSERT_FALSE(createBook(*storage_, owner_, "story", "", false).refused());

  const auto unarchived = archiveBook(*storage_, owner_, books[0], false);
  ASSERT_TRUE(unarchived.refused());
  EXPECT_EQ(unarchived.refusal().kind, RefusalKind::cappedBooks);
  const auto restored = restoreBook(*storage_, owner_, books[1]);
  ASSERT_TRUE(restored.refused());
  EXPECT_EQ(restored.refusal().kind, RefusalKind::cappedBooks);
}

// Trash refuses what would lose or misplace a piece, and says why.
TEST_F(DeskOperationsTest, TrashDeclinesWithTheReasonAndItsDetail) {
  // A piece of a trashed book cannot be restored alone; the refusal names its book.
  const int64_t bookId = createBook(*storage_, owner_, "story", "Book", false).value().book.book.id;
  const int64_t piece = addBookPiece(*storage_, owner_, bookId, "").value().id;
  ASSERT_FALSE(trashBook(*storage_, owner_, bookId).refused());
  const auto inBook = restoreDraft(*storage_, owner_, piece);
  ASSERT_TRUE(inBook.refused());
  EXPECT_EQ(inBook.refusal().kind, RefusalKind::inTrashedBook);
  EXPECT_EQ(inBook.refusal().bookId, bookId);

  const Draft loose = create("client-1", "first");
  // The save moves the draft to revision 2, and trashing reports that revision, which a purge must
  // then name.
  ASSERT_FALSE(saveDraft(*storage_, owner_, loose.id, edit("op-aaaaaaaa", 1, "second")).refused());
  const auto trashed = trashDraft(*storage_, owner_, loose.id);
  ASSERT_FALSE(trashed.refused());
  EXPECT_EQ(trashed.value().rev, 2);
  // Purging on revision 1 is refused and reports the current revision 2; purging on 2 succeeds.
  const auto stale = purgeDraft(*storage_, owner_, loose.id, 1);
  ASSERT_TRUE(stale.refused());
  EXPECT_EQ(stale.refusal().kind, RefusalKind::staleRevision);
  EXPECT_EQ(stale.refusal().currentRev, 2);
  ASSERT_FALSE(purgeDraft(*storage_, owner_, loose.id, 2).refused());

  // Reusing the purged draft's client id is refused as `goneForever` rather than making a new
  // draft.
  const auto again = createDraft(*storage_, owner_,
                                 {"client-1", "poem", "", keptDocument(documentOfText("back"))});
  ASSERT_TRUE(again.refused());
  EXPECT_EQ(again.refusal().kind, RefusalKind::goneForever);
}

}  // namespace
}  // namespace kovani::server
