/*
 * Wraps libsodium for slow password hashes, random hex text and short digests. The constructor
 * starts the library and draws the key that fingerprint uses. The digests and random tokens leave
 * through toHex, two digits per byte.
 */
#include "Secrets.h"

#include <sodium.h>

#include <stdexcept>

namespace {
// Above the OWASP floor for argon2id (19 MiB, 2 passes): libsodium's interactive profile.
const unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
const std::size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

std::string toHex(const unsigned char* data, std::size_t size) {
    // One char beyond the digits, because sodium_bin2hex also writes a terminating NUL, which
    // pop_back drops.
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), data, size);
    hex.pop_back();
    return hex;
}
} // namespace

Secrets::Secrets() {
    // A repeated sodium_init returns 1, so only a negative result is a failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    randombytes_buf(key_, sizeof key_);
}

std::optional<std::string> Secrets::hashPassword(const std::string& password) const {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), kOpsLimit, kMemLimit,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return std::nullopt; // out of memory
    return std::string(out);
}

std::size_t Secrets::hashMemoryBytes() {
    return kMemLimit;
}

bool Secrets::verifyPassword(const std::string& hash, const std::string& password) const {
    // A hash and its NUL must fit in crypto_pwhash_STRBYTES, so longer text cannot have come from
    // hashPassword.
    if (hash.size() >= crypto_pwhash_STRBYTES) return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string Secrets::randomHex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    return toHex(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
}

// Results compare only within one Secrets object, since another draws another key.
std::string Secrets::fingerprint(const std::string& text) const {
    unsigned char out[32];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                       key_, sizeof key_);
    return toHex(out, sizeof out);
}

// Without a key the same text gives the same 64 digits after a restart.
std::string Secrets::digest(const std::string& text) {
    unsigned char out[32];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                       nullptr, 0);
    return toHex(out, sizeof out);
}
