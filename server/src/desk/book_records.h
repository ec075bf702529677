#pragma once

#include <nlohmann/json.hpp>
#include <vector>

#include "desk/books.h"

namespace kovani::server {

// Books and their pieces as the desk reads them.
nlohmann::json bookRecord(const BookView& view);
nlohmann::json bookPieceRecord(const BookPiece& piece);
nlohmann::json bookPieceRecords(const std::vector<BookPiece>& pieces);

}  // namespace kovani::server
