#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/records.h"

namespace kovani::server {

// The books of every account. A lookup that takes an owner answers nothing for another
// account's book. Failures of the store itself are thrown as DatabaseError.
class BookStore {
 public:
  virtual ~BookStore() = default;

  virtual std::optional<Book> find(int64_t ownerId, int64_t bookId) = 0;
  // An owner's books outside Trash, by id.
  virtual std::vector<Book> listLive(int64_t ownerId) = 0;
  // An owner's books in Trash, most recently trashed first.
  virtual std::vector<Book> listTrashed(int64_t ownerId) = 0;
  // An owner's books that count against the plan: not set aside, not in Trash.
  virtual int64_t countHeld(int64_t ownerId) = 0;

  // Answers the new book's id (never one given out before).
  virtual int64_t create(int64_t ownerId, const std::string& kind, const std::string& title,
                         const std::string& createdAt) = 0;
  virtual void describe(int64_t bookId, const std::string& title, const std::string& description,
                        const std::string& updatedAt) = 0;
  virtual void setArchivedAt(int64_t bookId, const std::optional<std::string>& archivedAt,
                             const std::string& updatedAt) = 0;
  // Moves a book to Trash (a time) or back (nullopt).
  virtual void setDeletedAt(int64_t bookId, const std::optional<std::string>& deletedAt,
                            const std::string& updatedAt) = 0;
  virtual void touch(int64_t bookId, const std::string& updatedAt) = 0;
  virtual void remove(int64_t bookId) = 0;
};

}  // namespace kovani::server
