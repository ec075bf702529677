/*
 * Wraps libsodium for the service's secrets: random bytes and SHA-256 digests become text
 * (unpadded base64url or lower-case hex), passwords are hashed and checked with Argon2id, and two
 * secrets are compared without stopping at the first differing byte. libsodium must be initialised
 * before its other calls, so initialiseCrypto has to succeed first. base64Url is the one encoder
 * behind both randomToken and sha256Base64Url.
 */
#include "auth/crypto.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace kovani::server {

namespace {

std::string base64Url(const unsigned char* bytes, size_t length) {
  // The encoded length counts the terminating NUL, which the string constructor stops at: 32 bytes
  // need 44 chars and give 43 characters.
  std::vector<char> out(
      sodium_base64_ENCODED_LEN(length, sodium_base64_VARIANT_URLSAFE_NO_PADDING));
  sodium_bin2base64(out.data(), out.size(), bytes, length,
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  return std::string(out.data());
}

}  // namespace

bool initialiseCrypto() { return sodium_init() >= 0; }

std::string randomToken(size_t bytes) {
  std::vector<unsigned char> buffer(bytes);
  randombytes_buf(buffer.data(), buffer.size());
  return base64Url(buffer.data(), buffer.size());
}

std::string sha256Hex(const std::string& text) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  // Two hex digits per digest byte plus the NUL, 65 chars in all.
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

std::string sha256Base64Url(const std::string& text) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  return base64Url(digest, sizeof digest);
}

std::string hashPassword(const std::string& password) {
  char hash[crypto_pwhash_STRBYTES];
  // The resulting string carries the algorithm, its limits and the salt, so verifyPassword needs
  // nothing but that string.
  if (crypto_pwhash_str_alg(hash, password.data(), password.size(),
                            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw std::runtime_error("password hashing ran out of memory");
  }
  return hash;
}

bool verifyPassword(const std::string& hash, const std::string& password) {
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

bool sameSecret(const std::string& a, const std::string& b) {
  // Only the lengths are compared early; equal lengths are then compared over every byte.
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace kovani::server
