#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "store/sqlite/sqlite_storage.h"

namespace kovani::server {

// A fresh SQLite database file in its own temporary folder for each test, with two accounts:
// the writer (`owner_`) and someone else (`other_`).
class SqliteFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/kovani-storage-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    path_ = folder_ + "/kovani.sqlite3";
    storage_ = std::make_unique<SqliteStorage>(path_);
    owner_ = account("writer@example.org");
    other_ = account("other@example.org");
  }
  void TearDown() override {
    storage_.reset();
    std::filesystem::remove_all(folder_);
  }

  int64_t account(const std::string& email) {
    return storage_->accounts()
        .create({email, "hash-of-" + email, "free", 50, "2025-01-01T00:00:00.000Z"})
        .value();
  }

  std::string folder_;
  std::string path_;
  std::unique_ptr<SqliteStorage> storage_;
  int64_t owner_ = 0;
  int64_t other_ = 0;
};

}  // namespace kovani::server
