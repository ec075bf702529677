#include "store/sqlite/sqlite_storage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "sqlite_fixture.h"
#include "store/sqlite/database.h"

namespace kovani::server {
namespace {

class SqliteStorageTest : public SqliteFixture {
 protected:
  NewDraft newDraft(const std::string& clientId, std::optional<int64_t> projectId = std::nullopt,
                    std::optional<int64_t> position = std::nullopt) {
    return {owner_,
            clientId,
            "poem",
            "Title " + clientId,
            R"({"content":[],"type":"doc"})",
            "body of " + clientId,
            projectId,
            position,
            "2025-01-02T00:00:00.000Z"};
  }

  NewVersion newVersion(int64_t draftId, const std::string& origin,
                        std::optional<std::string> label = std::nullopt) {
    return {draftId,     origin, std::move(label),    "kept title",
            "kept body", "hash", R"({"type":"doc"})", "2025-01-03T00:00:00.000Z"};
  }
};

TEST_F(SqliteStorageTest, ADraftReadsBackAsItWasCreatedAndOnlyForItsOwner) {
  const int64_t book =
      storage_->books().create(owner_, "story", "Book", "2025-01-02T00:00:00.000Z");
  const int64_t id = storage_->drafts().create(newDraft("client-1", book, 4));
  const Draft draft = storage_->drafts().find(owner_, id).value();
  EXPECT_EQ(draft.id, id);
  EXPECT_EQ(draft.ownerId, owner_);
  EXPECT_EQ(draft.clientId, "client-1");
  EXPECT_EQ(draft.kind, "poem");
  EXPECT_EQ(draft.title, "Title client-1");
  EXPECT_EQ(draft.rev, 1);
  EXPECT_EQ(draft.createdRev, 1);
  EXPECT_EQ(draft.contentJson, R"({"content":[],"type":"doc"})");
  EXPECT_EQ(draft.body, "body of client-1");
  EXPECT_EQ(draft.projectId, book);
  EXPECT_EQ(draft.position, 4);
  EXPECT_EQ(draft.formSlug, std::nullopt);
  EXPECT_EQ(draft.archivedAt, std::nullopt);
  EXPECT_EQ(draft.deletedAt, std::nullopt);
  EXPECT_EQ(draft.trashedWithProject, std::nullopt);
  EXPECT_EQ(draft.createdAt, "2025-01-02T00:00:00.000Z");
  EXPECT_EQ(draft.updatedAt, "2025-01-02T00:00:00.000Z");

  EXPECT_EQ(storage_->drafts().findByClientId(owner_, "client-1").value().id, id);
  EXPECT_FALSE(storage_->drafts().find(other_, id));
  EXPECT_FALSE(storage_->drafts().findByClientId(other_, "client-1"));
  const Draft loose =
      storage_->drafts().find(owner_, storage_->drafts().create(newDraft("client-2"))).value();
  EXPECT_EQ(loose.projectId, std::nullopt);
  EXPECT_EQ(loose.position, std::nullopt);
}

TEST_F(SqliteStorageTest, ChangesToADraftReadBackInTheirMembers) {
  const int64_t book =
      storage_->books().create(owner_, "story", "Book", "2025-01-02T00:00:00.000Z");
  const int64_t id = storage_->drafts().create(newDraft("client-1"));
  DraftStore& drafts = storage_->drafts();

  drafts.replaceContent(id, R"({"type":"doc","content":[1]})", "new body", "New title", 2,
                        "t-content");
  drafts.setArchivedAt(id, "t-archived", "t-archive");
  drafts.setFormSlug(id, "haiku");
  drafts.file(id, book, 7, "t-filed");
  Draft draft = drafts.find(owner_, id).value();
  EXPECT_EQ(draft.contentJson, R"({"type":"doc","content":[1]})");
  EXPECT_EQ(draft.body, "new body");
  EXPECT_EQ(draft.title, "New title");
  EXPECT_EQ(draft.rev, 2);
  EXPECT_EQ(draft.createdRev, 1);
  EXPECT_EQ(draft.archivedAt, "t-archived");
  EXPECT_EQ(draft.formSlug, "haiku");
  EXPECT_EQ(draft.projectId, book);
  EXPECT_EQ(draft.position, 7);
  EXPECT_EQ(draft.updatedAt, "t-filed");

  drafts.trash(id, "t-trashed", book);
  draft = drafts.find(owner_, id).value();
  EXPECT_EQ(draft.deletedAt, "t-trashed");
  EXPECT_EQ(draft.trashedWithProject, book);
  EXPECT_EQ(drafts.trashedWithBook(book), std::vector<int64_t>{id});
  EXPECT_EQ(drafts.trashedInBook(book), std::vector<int64_t>{id});

  drafts.restore(id, "t-restored");
  drafts.setArchivedAt(id, std::nullopt, "t-back");
  drafts.setFormSlug(id, std::nullopt);
  drafts.file(id, std::nullopt, std::nullopt, "t-unfiled");
  draft = drafts.find(owner_, id).value();
  EXPECT_EQ(draft.deletedAt, std::nullopt);
  EXPECT_EQ(draft.trashedWithProject, std::nullopt);
  EXPECT_EQ(draft.archivedAt, std::nullopt);
  EXPECT_EQ(draft.formSlug, std::nullopt);
  EXPECT_EQ(draft.projectId, std::nullopt);
  EXPECT_EQ(draft.position, std::nullopt);
}

TEST_F(SqliteStorageTest, ListsAndCountsSelectAndOrderTheirDrafts) {
  const int64_t book = storage_->books().create(owner_, "story", "Book", "t");
  DraftStore& drafts = storage_->drafts();
  const int64_t second = drafts.create(newDraft("placed-second", book, 1));
  const int64_t unplaced = drafts.create(newDraft("unplaced", book, std::nullopt));
  const int64_t first = drafts.create(newDraft("placed-first", book, 0));
  const int64_t trashed = drafts.create(newDraft("trashed", book, 2));
  const int64_t loose = drafts.create(newDraft("loose"));
  drafts.trash(trashed, "2025-02-01T00:00:00.000Z", std::nullopt);

  std::vector<int64_t> inBook;
  for (const Draft& draft : drafts.listInBook(book)) inBook.push_back(draft.id);
  EXPECT_EQ(inBook, (std::vector<int64_t>{first, second, unplaced}));
  EXPECT_EQ(drafts.nextPosition(book), 3);
  EXPECT_EQ(drafts.nextPosition(book + 1), 0);
  EXPECT_EQ(drafts.countInBook(book, false), 3);
  EXPECT_EQ(drafts.countInBook(book, true), 4);
  EXPECT_EQ(drafts.countLoose(owner_), 1);
  EXPECT_EQ(drafts.countLoose(other_), 0);
  EXPECT_EQ(drafts.list(owner_, false).size(), 4u);
  EXPECT_EQ(drafts.list(owner_, true).size(), 5u);
  EXPECT_EQ(drafts.list(other_, true).size(), 0u);
  ASSERT_EQ(drafts.listTrashed(owner_).size(), 1u);
  EXPECT_EQ(drafts.listTrashed(owner_)[0].id, trashed);
  drafts.detachFromBook(book);
  EXPECT_EQ(drafts.countInBook(book, true), 0);
  EXPECT_EQ(drafts.countLoose(owner_), 4);
  (void)loose;
}

TEST_F(SqliteStorageTest, PurgingLeavesATombstoneTakesTheVersionsAndNeverReusesTheId) {
  DraftStore& drafts = storage_->drafts();
  const int64_t id = drafts.create(newDraft("client-1"));
  storage_->versions().keep(newVersion(id, "manual"));
  drafts.recordAnswer(id, "op-1", {200, R"({"outcome":"saved"})"});

  EXPECT_FALSE(drafts.purge(other_, id, "t-purged"));  // not theirs
  EXPECT_TRUE(drafts.find(owner_, id));
  EXPECT_TRUE(drafts.purge(owner_, id, "t-purged"));
  EXPECT_FALSE(drafts.find(owner_, id));
  EXPECT_TRUE(drafts.isPurged(owner_, "client-1"));
  EXPECT_FALSE(drafts.isPurged(other_, "client-1"));
  ASSERT_EQ(drafts.listPurged(owner_).size(), 1u);
  EXPECT_EQ(drafts.listPurged(owner_)[0].id, id);
  EXPECT_EQ(drafts.listPurged(owner_)[0].purgedAt, "t-purged");
  EXPECT_EQ(storage_->versions().count(id), 0);
  EXPECT_FALSE(drafts.recordedAnswer(id, "op-1"));
  EXPECT_GT(drafts.create(newDraft("client-2")), id);
}

TEST_F(SqliteStorageTest, RecordedAnswersAreKeptPerDraftAndOperation) {
  DraftStore& drafts = storage_->drafts();
  const int64_t a = drafts.create(newDraft("client-a"));
  const int64_t b = drafts.create(newDraft("client-b"));
  drafts.recordAnswer(a, "op-1", {409, R"({"outcome":"conflict"})"});
  const RecordedAnswer answer = drafts.recordedAnswer(a, "op-1").value();
  EXPECT_EQ(answer.status, 409);
  EXPECT_EQ(answer.answerJson, R"({"outcome":"conflict"})");
  EXPECT_FALSE(drafts.recordedAnswer(b, "op-1"));
  EXPECT_FALSE(drafts.recordedAnswer(a, "op-2"));
}

TEST_F(SqliteStorageTest, VersionsAreNumberedPerDraftAndReadBackNewestFirst) {
  const int64_t draft = storage_->drafts().create(newDraft("client-1"));
  const int64_t otherDraft = storage_->drafts().create(newDraft("client-2"));
  VersionStore& versions = storage_->versions();
  const int64_t first = versions.keep(newVersion(draft, "manual", "first pin"));
  versions.keep(newVersion(otherDraft, "manual"));
  const int64_t conflict = versions.keep(newVersion(draft, "conflict"));
  const int64_t second = versions.keep(newVersion(draft, "manual"));

  const std::vector<Version> listed = versions.list(draft);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].id, second);
  EXPECT_EQ(listed[0].versionNumber, 3);
  EXPECT_EQ(listed[1].id, conflict);
  EXPECT_EQ(listed[2].id, first);
  EXPECT_EQ(listed[2].versionNumber, 1);

  const Version kept = versions.find(draft, first).value();
  EXPECT_EQ(kept.draftId, draft);
  EXPECT_EQ(kept.origin, "manual");
  EXPECT_EQ(kept.label, "first pin");
  EXPECT_EQ(kept.title, "kept title");
  EXPECT_EQ(kept.body, "kept body");
  EXPECT_EQ(kept.bodyHash, "hash");
  EXPECT_EQ(kept.contentJson, R"({"type":"doc"})");
  EXPECT_EQ(kept.createdAt, "2025-01-03T00:00:00.000Z");
  EXPECT_EQ(versions.find(draft, second).value().label, std::nullopt);
  EXPECT_FALSE(versions.find(otherDraft, first));  // a version belongs to its own draft

  EXPECT_EQ(versions.newestOfOrigin(draft, "manual").value().id, second);
  EXPECT_FALSE(versions.newestOfOrigin(draft, "restore"));
  EXPECT_EQ(versions.countOfOrigin(draft, "manual"), 2);
  EXPECT_EQ(versions.count(draft), 3);
}

TEST_F(SqliteStorageTest, BooksReadBackAndAreListedByTheirState) {
  BookStore& books = storage_->books();
  const int64_t live = books.create(owner_, "poem_collection", "Live", "t-created");
  const int64_t archived = books.create(owner_, "story", "Set aside", "t-created");
  const int64_t trashed = books.create(owner_, "story", "Trashed", "t-created");
  books.create(other_, "story", "Not theirs", "t-created");
  books.setArchivedAt(archived, "t-archived", "t-archive");
  books.setDeletedAt(trashed, "t-trashed", "t-trash");
  books.describe(live, "Renamed", "About it", "t-described");

  const Book book = books.find(owner_, live).value();
  EXPECT_EQ(book.ownerId, owner_);
  EXPECT_EQ(book.kind, "poem_collection");
  EXPECT_EQ(book.title, "Renamed");
  EXPECT_EQ(book.description, "About it");
  EXPECT_EQ(book.archivedAt, std::nullopt);
  EXPECT_EQ(book.deletedAt, std::nullopt);
  EXPECT_EQ(book.createdAt, "t-created");
  EXPECT_EQ(book.updatedAt, "t-described");
  EXPECT_EQ(books.find(owner_, archived).value().archivedAt, "t-archived");
  EXPECT_FALSE(books.find(other_, live));

  EXPECT_EQ(books.listLive(owner_).size(), 2u);
  ASSERT_EQ(books.listTrashed(owner_).size(), 1u);
  EXPECT_EQ(books.listTrashed(owner_)[0].deletedAt, "t-trashed");
  EXPECT_EQ(books.countHeld(owner_), 1);

  books.setDeletedAt(trashed, std::nullopt, "t-back");
  EXPECT_EQ(books.find(owner_, trashed).value().deletedAt, std::nullopt);
  books.touch(trashed, "t-touched");
  EXPECT_EQ(books.find(owner_, trashed).value().updatedAt, "t-touched");
  books.remove(trashed);
  EXPECT_FALSE(books.find(owner_, trashed));
}

TEST_F(SqliteStorageTest, AccountsAreUniqueByEmailAndCarryTheirPreferences) {
  AccountStore& accounts = storage_->accounts();
  EXPECT_FALSE(
      accounts.create({"WRITER@example.org", "h", "pro", 5000, "t"}));  // emails match without case
  const Account account = accounts.find(owner_).value();
  EXPECT_EQ(account.email, "writer@example.org");
  EXPECT_EQ(account.plan, "free");
  EXPECT_EQ(account.credits, 50);
  EXPECT_EQ(account.paper, "light");
  EXPECT_EQ(account.paperUpdatedAt, std::nullopt);
  EXPECT_EQ(account.askBeforeRun, std::nullopt);
  EXPECT_FALSE(accounts.find(other_ + 100));

  accounts.setPaper(owner_, "sepia", "t-paper");
  for (const bool ask : {true, false}) {
    accounts.setAskBeforeRun(owner_, ask);
    EXPECT_EQ(accounts.find(owner_).value().askBeforeRun, ask);
  }
  EXPECT_EQ(accounts.find(owner_).value().paper, "sepia");
  EXPECT_EQ(accounts.find(owner_).value().paperUpdatedAt, "t-paper");

  const Credentials credentials = accounts.credentials("Writer@Example.org").value();
  EXPECT_EQ(credentials.userId, owner_);
  EXPECT_EQ(credentials.passwordHash, "hash-of-writer@example.org");
  EXPECT_FALSE(accounts.credentials("nobody@example.org"));
}

TEST_F(SqliteStorageTest, ASessionLastsUntilItEnds) {
  SessionStore& sessions = storage_->sessions();
  sessions.start("hash-a", owner_, "t");
  sessions.start("hash-b", other_, "t");
  EXPECT_EQ(sessions.userOf("hash-a"), owner_);
  EXPECT_EQ(sessions.userOf("hash-b"), other_);
  EXPECT_EQ(sessions.userOf("hash-c"), std::nullopt);
  sessions.end("hash-a", "t-ended");
  EXPECT_EQ(sessions.userOf("hash-a"), std::nullopt);
  EXPECT_EQ(sessions.userOf("hash-b"), other_);
}

TEST_F(SqliteStorageTest, ASignInFlowIsOpenUntilItExpiresOrHasACode) {
  SignInFlowStore& flows = storage_->signInFlows();
  SignInFlow flow;
  flow.id = "flow-1";
  flow.method = "magic_link";
  flow.email = "writer@example.org";
  flow.callback = "kovani://auth/callback";
  flow.challenge = "challenge";
  flow.expiresAt = 1000;
  flows.create(flow);

  const SignInFlow open = flows.findOpen("flow-1", "magic_link", 999).value();
  EXPECT_EQ(open.email, "writer@example.org");
  EXPECT_EQ(open.callback, "kovani://auth/callback");
  EXPECT_EQ(open.challenge, "challenge");
  EXPECT_EQ(open.linkKeyHash, std::nullopt);
  EXPECT_EQ(open.userId, std::nullopt);
  EXPECT_FALSE(open.used);
  EXPECT_FALSE(flows.findOpen("flow-1", "magic_link", 1000));  // expired
  EXPECT_FALSE(flows.findOpen("flow-1", "google", 999));       // another method
  EXPECT_EQ(flows.accountOfEmail("flow-1"), owner_);

  flows.setLinkKeyHash("flow-1", "key-hash");
  EXPECT_EQ(flows.findOpen("flow-1", "magic_link", 999).value().linkKeyHash, "key-hash");
  flows.giveCode("flow-1", owner_, "code-hash", 1300);
  EXPECT_FALSE(flows.findOpen("flow-1", "magic_link", 999));  // a code was given
  SignInFlow coded = flows.findByCode("code-hash").value();
  EXPECT_EQ(coded.id, "flow-1");
  EXPECT_EQ(coded.userId, owner_);
  EXPECT_EQ(coded.codeExpiresAt, 1300);
  EXPECT_FALSE(coded.used);
  flows.markUsed("flow-1");
  EXPECT_TRUE(flows.findByCode("code-hash").value().used);
  EXPECT_FALSE(flows.findByCode("other-hash"));
}

TEST_F(SqliteStorageTest, TheInboxPagesNewestFirstByGroupAndKeepsTheFirstReadTime) {
  {
    // Notifications come from elsewhere; the test writes them as they are stored.
    Database db(path_);
    for (int i = 1; i <= 5; ++i) {
      const bool reader = i % 2 == 0;
      db.execute(
          "INSERT INTO notifications (id, owner_id, kind, inbox_group, actor_name, actor_handle, "
          "target_type, "
          "piece_handle, piece_slug, payload, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          {int64_t{i}, owner_, reader ? "comment" : "system", reader ? "readers" : "updates",
           reader ? SqlValue("Ann") : SqlValue(nullptr),
           reader ? SqlValue("ann") : SqlValue(nullptr),
           reader ? SqlValue("piece") : SqlValue(nullptr),
           reader ? SqlValue("writer") : SqlValue(nullptr),
           reader ? SqlValue("a-poem") : SqlValue(nullptr), R"({"n":)" + std::to_string(i) + "}",
           "t-" + std::to_string(i)});
    }
  }
  InboxStore& inbox = storage_->inbox();
  auto ids = [](const std::vector<Notification>& notifications) {
    std::vector<int64_t> found;
    for (const Notification& notification : notifications) found.push_back(notification.id);
    return found;
  };
  EXPECT_EQ(ids(inbox.page(owner_, std::nullopt, std::nullopt, 3)),
            (std::vector<int64_t>{5, 4, 3}));
  EXPECT_EQ(ids(inbox.page(owner_, std::nullopt, 3, 10)), (std::vector<int64_t>{2, 1}));
  EXPECT_EQ(ids(inbox.page(owner_, std::string("readers"), std::nullopt, 10)),
            (std::vector<int64_t>{4, 2}));
  EXPECT_TRUE(inbox.page(other_, std::nullopt, std::nullopt, 10).empty());

  const Notification comment = inbox.page(owner_, std::string("readers"), std::nullopt, 1).at(0);
  EXPECT_EQ(comment.kind, "comment");
  EXPECT_EQ(comment.group, "readers");
  EXPECT_EQ(comment.actorName, "Ann");
  EXPECT_EQ(comment.actorHandle, "ann");
  EXPECT_EQ(comment.targetType, "piece");
  EXPECT_EQ(comment.pieceHandle, "writer");
  EXPECT_EQ(comment.pieceSlug, "a-poem");
  EXPECT_EQ(comment.payloadJson, R"({"n":4})");
  EXPECT_EQ(comment.createdAt, "t-4");
  EXPECT_EQ(comment.readAt, std::nullopt);
  const Notification update = inbox.page(owner_, std::string("updates"), std::nullopt, 1).at(0);
  EXPECT_EQ(update.actorName, std::nullopt);
  EXPECT_EQ(update.pieceHandle, std::nullopt);

  EXPECT_EQ(inbox.countUnread(owner_, std::nullopt), 5);
  inbox.markRead(other_, 4, "t-stranger");  // not theirs: nothing changes
  inbox.markRead(owner_, 4, "t-first");
  inbox.markRead(owner_, 4, "t-again");
  EXPECT_EQ(inbox.page(owner_, std::nullopt, 5, 1).at(0).readAt, "t-first");
  EXPECT_EQ(inbox.countUnread(owner_, std::string("readers")), 1);
  inbox.markAllRead(owner_, std::string("updates"), "t-all");
  EXPECT_EQ(inbox.countUnread(owner_, std::string("updates")), 0);
  EXPECT_EQ(inbox.countUnread(owner_, std::nullopt), 1);
}

TEST_F(SqliteStorageTest, ATransactionKeepsAllOrNothing) {
  EXPECT_THROW(storage_->transaction([&] {
    storage_->drafts().create(newDraft("rolled-back"));
    throw std::runtime_error("refused");
  }),
               std::runtime_error);
  EXPECT_FALSE(storage_->drafts().findByClientId(owner_, "rolled-back"));
  const int64_t id =
      storage_->transaction([&] { return storage_->drafts().create(newDraft("kept")); });
  EXPECT_EQ(storage_->drafts().findByClientId(owner_, "kept").value().id, id);
}

}  // namespace
}  // namespace kovani::server
