/*
 * Builds the SQLite Storage: one Database opened from a path, with every store sharing it by
 * reference inside Stores, so the header needs no store types. The accessors hand out those
 * stores, and runInTransaction passes the work on to the Database's transaction.
 */
#include "store/sqlite/sqlite_storage.h"

#include "store/sqlite/sqlite_stores.h"

namespace kovani::server {

struct SqliteStorage::Stores {
  explicit Stores(Database& db)
      : drafts(db),
        versions(db),
        books(db),
        accounts(db),
        sessions(db),
        signInFlows(db),
        inbox(db),
        toolRuns(db),
        scansion(db) {}
  SqliteDraftStore drafts;
  SqliteVersionStore versions;
  SqliteBookStore books;
  SqliteAccountStore accounts;
  SqliteSessionStore sessions;
  SqliteSignInFlowStore signInFlows;
  SqliteInboxStore inbox;
  SqliteToolRunStore toolRuns;
  SqliteScansionStore scansion;
};

// db_ is declared before stores_, so the Database exists before the stores take references to it
// and is destroyed after them; swapping the members would leave stores holding a dangling
// reference.
SqliteStorage::SqliteStorage(const std::string& path)
    : db_(std::make_unique<Database>(path)), stores_(std::make_unique<Stores>(*db_)) {}

SqliteStorage::~SqliteStorage() = default;

DraftStore& SqliteStorage::drafts() { return stores_->drafts; }
VersionStore& SqliteStorage::versions() { return stores_->versions; }
BookStore& SqliteStorage::books() { return stores_->books; }
AccountStore& SqliteStorage::accounts() { return stores_->accounts; }
SessionStore& SqliteStorage::sessions() { return stores_->sessions; }
SignInFlowStore& SqliteStorage::signInFlows() { return stores_->signInFlows; }
InboxStore& SqliteStorage::inbox() { return stores_->inbox; }
ToolRunStore& SqliteStorage::toolRuns() { return stores_->toolRuns; }
ScansionStore& SqliteStorage::scansion() { return stores_->scansion; }

void SqliteStorage::runInTransaction(const std::function<void()>& work) { db_->transaction(work); }

}  // namespace kovani::server
