#pragma once

#include <memory>
#include <string>

#include "store/storage.h"

namespace kovani::server {

class Database;

// Storage in one SQLite file (WAL, every commit durable); see Database for the connection and
// the schema. Opening creates the file and brings its schema up to date.
class SqliteStorage final : public Storage {
 public:
  explicit SqliteStorage(const std::string& path);
  ~SqliteStorage() override;
  SqliteStorage(const SqliteStorage&) = delete;
  SqliteStorage& operator=(const SqliteStorage&) = delete;

  DraftStore& drafts() override;
  VersionStore& versions() override;
  BookStore& books() override;
  AccountStore& accounts() override;
  SessionStore& sessions() override;
  SignInFlowStore& signInFlows() override;
  InboxStore& inbox() override;
  ToolRunStore& toolRuns() override;
  ScansionStore& scansion() override;

 protected:
  void runInTransaction(const std::function<void()>& work) override;

 private:
  struct Stores;
  std::unique_ptr<Database> db_;
  std::unique_ptr<Stores> stores_;
};

}  // namespace kovani::server
