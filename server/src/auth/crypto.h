#pragma once

#include <string>

namespace kovani::server {

// Secrets of the service. Everything here is libsodium's.

// Calls sodium_init once; answers false when the library cannot be used.
bool initialiseCrypto();

// `bytes` random bytes as unpadded base64url (32 bytes give 43 characters).
std::string randomToken(size_t bytes = 32);

// Lower-case hex SHA-256 of `text`: how tokens, codes and link keys are stored.
std::string sha256Hex(const std::string& text);

// Unpadded base64url SHA-256 of `text`: the S256 proof-key challenge of a verifier.
std::string sha256Base64Url(const std::string& text);

// An Argon2id hash string of a password, and its check (constant time).
std::string hashPassword(const std::string& password);
bool verifyPassword(const std::string& hash, const std::string& password);

// Compares two strings in constant time for equal lengths.
bool sameSecret(const std::string& a, const std::string& b);

}  // namespace kovani::server
