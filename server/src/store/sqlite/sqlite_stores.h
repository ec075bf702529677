/*
 * Declares one final SQLite class for each store interface of store/storage.h. Each keeps only a
 * reference to a Database it does not own; SqliteStorage builds all of them on a single Database,
 * so no store may outlive it.
 */
#pragma once

// The SQLite stores behind SqliteStorage. Each maps its rows to records in one place: the
// column list and the function that reads a row of it sit side by side in its source file.

#include "store/sqlite/database.h"
#include "store/storage.h"

namespace kovani::server {

// Drafts are trashed through deleted_at and removed for good by purge; trash with a book id and
// restoreWithBook work as a pair through trashed_with_project.
class SqliteDraftStore final : public DraftStore {
 public:
  // Stores the reference only, so the Database must stay alive for as long as the store is used.
  explicit SqliteDraftStore(Database& db) : db_(db) {}
  std::optional<Draft> find(int64_t ownerId, int64_t draftId) override;
  std::optional<Draft> findByClientId(int64_t ownerId, const std::string& clientId) override;
  std::vector<Draft> list(int64_t ownerId, bool withTrashed) override;
  std::vector<Draft> listTrashed(int64_t ownerId) override;
  // These take a book id as projectId, matching the project_id column.
  std::vector<Draft> listInBook(int64_t projectId) override;
  std::vector<int64_t> trashedInBook(int64_t projectId) override;
  std::vector<int64_t> trashedWithBook(int64_t projectId) override;
  int64_t create(const NewDraft& draft) override;
  void replaceContent(int64_t draftId, const std::string& contentJson, const std::string& body,
                      const std::string& title, int64_t rev, const std::string& updatedAt) override;
  void setArchivedAt(int64_t draftId, const std::optional<std::string>& archivedAt,
                     const std::string& updatedAt) override;
  void setFormSlug(int64_t draftId, const std::optional<std::string>& formSlug) override;
  // With withProject empty, any earlier book trash mark is left in place; restore clears it.
  void trash(int64_t draftId, const std::string& deletedAt,
             std::optional<int64_t> withProject) override;
  void restore(int64_t draftId, const std::string& updatedAt) override;
  void restoreWithBook(int64_t projectId, const std::string& updatedAt) override;
  void file(int64_t draftId, std::optional<int64_t> projectId, std::optional<int64_t> position,
            const std::string& updatedAt) override;
  void setPosition(int64_t draftId, int64_t position) override;
  void detachFromBook(int64_t projectId) override;
  // Yields one past the book's highest position, counting trashed drafts, which file can take to
  // append a draft.
  int64_t nextPosition(int64_t projectId) override;
  int64_t countLoose(int64_t ownerId) override;
  int64_t countInBook(int64_t projectId, bool withTrashed) override;
  // purge returns false when the draft is not the owner's; isPurged and listPurged read the
  // tombstones it leaves behind.
  bool purge(int64_t ownerId, int64_t draftId, const std::string& purgedAt) override;
  bool isPurged(int64_t ownerId, const std::string& clientId) override;
  std::vector<PurgedDraft> listPurged(int64_t ownerId) override;
  // recordedAnswer and recordAnswer keep a status and answer per draft and operation id, so a
  // repeated request can be answered from the record.
  std::optional<RecordedAnswer> recordedAnswer(int64_t draftId, const std::string& opId) override;
  void recordAnswer(int64_t draftId, const std::string& opId,
                    const RecordedAnswer& answer) override;

 private:
  Database& db_;
};

// keep numbers versions per draft starting at 1; list returns them newest first.
class SqliteVersionStore final : public VersionStore {
 public:
  explicit SqliteVersionStore(Database& db) : db_(db) {}
  std::vector<Version> list(int64_t draftId) override;
  std::optional<Version> find(int64_t draftId, int64_t versionId) override;
  std::optional<Version> newestOfOrigin(int64_t draftId, const std::string& origin) override;
  int64_t countOfOrigin(int64_t draftId, const std::string& origin) override;
  int64_t count(int64_t draftId) override;
  // Returns the new row id, not the version number.
  int64_t keep(const NewVersion& version) override;

 private:
  Database& db_;
};

// Books live in the projects table; archive and trash are timestamps set to a value or cleared
// with an empty optional, and remove deletes the row.
class SqliteBookStore final : public BookStore {
 public:
  explicit SqliteBookStore(Database& db) : db_(db) {}
  std::optional<Book> find(int64_t ownerId, int64_t bookId) override;
  std::vector<Book> listLive(int64_t ownerId) override;
  std::vector<Book> listTrashed(int64_t ownerId) override;
  // Counts books that are neither trashed nor archived.
  int64_t countHeld(int64_t ownerId) override;
  int64_t create(int64_t ownerId, const std::string& kind, const std::string& title,
                 const std::string& createdAt) override;
  void describe(int64_t bookId, const std::string& title, const std::string& description,
                const std::string& updatedAt) override;
  void setArchivedAt(int64_t bookId, const std::optional<std::string>& archivedAt,
                     const std::string& updatedAt) override;
  void setDeletedAt(int64_t bookId, const std::optional<std::string>& deletedAt,
                    const std::string& updatedAt) override;
  void touch(int64_t bookId, const std::string& updatedAt) override;
  void remove(int64_t bookId) override;

 private:
  Database& db_;
};

// Accounts are looked up by user id, while credentials are looked up by email.
class SqliteAccountStore final : public AccountStore {
 public:
  explicit SqliteAccountStore(Database& db) : db_(db) {}
  std::optional<int64_t> create(const NewAccount& account) override;
  std::optional<Account> find(int64_t userId) override;
  std::optional<Credentials> credentials(const std::string& email) override;
  void setPaper(int64_t userId, const std::string& paper, const std::string& updatedAt) override;
  void setAskBeforeRun(int64_t userId, bool askBeforeRun) override;
  bool spendCredits(int64_t userId, int64_t amount) override;

 private:
  Database& db_;
};

// Sessions are keyed by tokenHash, and userOf maps that hash to a user id.
class SqliteSessionStore final : public SessionStore {
 public:
  explicit SqliteSessionStore(Database& db) : db_(db) {}
  void start(const std::string& tokenHash, int64_t userId, const std::string& createdAt) override;
  std::optional<int64_t> userOf(const std::string& tokenHash) override;
  void end(const std::string& tokenHash, const std::string& endedAt) override;

 private:
  Database& db_;
};

// Times here are int64_t values (now, codeExpiresAt), unlike the text timestamps the draft and
// book stores take.
class SqliteSignInFlowStore final : public SignInFlowStore {
 public:
  explicit SqliteSignInFlowStore(Database& db) : db_(db) {}
  void create(const SignInFlow& flow) override;
  void setLinkKeyHash(const std::string& flowId, const std::string& linkKeyHash) override;
  std::optional<SignInFlow> findOpen(const std::string& flowId, const std::string& method,
                                     int64_t now) override;
  std::optional<SignInFlow> findByCode(const std::string& codeHash) override;
  std::optional<int64_t> accountOfEmail(const std::string& flowId) override;
  void giveCode(const std::string& flowId, int64_t userId, const std::string& codeHash,
                int64_t codeExpiresAt) override;
  void markUsed(const std::string& flowId) override;

 private:
  Database& db_;
};

// Notifications are paged by id with an optional group filter, and marking as read never
// overwrites an existing read time.
class SqliteInboxStore final : public InboxStore {
 public:
  explicit SqliteInboxStore(Database& db) : db_(db) {}
  std::vector<Notification> page(int64_t ownerId, const std::optional<std::string>& group,
                                 std::optional<int64_t> before, int64_t limit) override;
  int64_t countUnread(int64_t ownerId, const std::optional<std::string>& group) override;
  void markRead(int64_t ownerId, int64_t notificationId, const std::string& readAt) override;
  void markAllRead(int64_t ownerId, const std::optional<std::string>& group,
                   const std::string& readAt) override;

 private:
  Database& db_;
};

// Results are looked up by draft, tool, inputKey and textHash; keepNewestResults takes a keep
// count for one draft, tool and inputKey.
class SqliteToolRunStore final : public ToolRunStore {
 public:
  explicit SqliteToolRunStore(Database& db) : db_(db) {}
  std::optional<ToolRun> findRun(int64_t userId, const std::string& runId) override;
  void recordRun(const ToolRun& run) override;
  std::optional<ToolResult> findResult(int64_t resultId) override;
  std::optional<ToolResult> resultFor(int64_t draftId, const std::string& tool,
                                      const std::string& inputKey,
                                      const std::string& textHash) override;
  int64_t keepResult(const ToolResult& result) override;
  void markUsed(int64_t resultId, const std::string& usedAt) override;
  void keepNewestResults(int64_t draftId, const std::string& tool, const std::string& inputKey,
                         int64_t keep) override;
  bool shortIdTaken(const std::string& shortId) override;
  std::vector<ShownToolResult> listShown(int64_t draftId) override;
  std::optional<ShownToolResult> findShown(int64_t draftId, const std::string& shortId) override;
  int64_t countRun(int64_t userId, int64_t windowStart) override;
  int64_t runsInWindow(int64_t userId, int64_t windowStart) override;

 private:
  Database& db_;
};

// Overrides are kept per draft and removed by wordKey.
class SqliteScansionStore final : public ScansionStore {
 public:
  explicit SqliteScansionStore(Database& db) : db_(db) {}
  std::vector<ScansionOverride> list(int64_t draftId) override;
  void set(int64_t draftId, const ScansionOverride& correction) override;
  void remove(int64_t draftId, const std::string& wordKey) override;

 private:
  Database& db_;
};

}  // namespace kovani::server
