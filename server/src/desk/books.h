#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "store/storage.h"

namespace kovani::server {

// A book's title as kept: normalised, and "Untitled book" when it is empty.
std::string bookTitle(const std::string& title);

// The book `bookId` owned by `userId`; 404 `not_found` otherwise.
Book ownedBook(Storage& storage, int64_t userId, int64_t bookId);

// The book as the desk reads it. A book in Trash counts the pieces that went there with it;
// a live book its live pieces.
nlohmann::json bookRecord(Storage& storage, const Book& book);
// The live pieces of a book in their order, each with its position and number of versions.
nlohmann::json bookPieces(Storage& storage, int64_t bookId);
nlohmann::json bookPiece(Storage& storage, const Draft& draft);

// Refuses with 403 `capped` (cap "projects") when the account holds as many books (not set
// aside, not in Trash) as its plan allows.
void checkBookCap(Storage& storage, int64_t userId);

// Makes a new empty piece filed last in a book; answers its id.
int64_t createBookPiece(Storage& storage, int64_t userId, const Book& book,
                        const std::string& title);

// Deletes drafts of an account for good, leaving tombstones that the list reports and creates
// are refused by; answers the ids that were deleted.
nlohmann::json purgeDrafts(Storage& storage, int64_t userId, const std::vector<int64_t>& draftIds);

// The ids of drafts, in their order.
std::vector<int64_t> idsOf(const std::vector<Draft>& drafts);

}  // namespace kovani::server
