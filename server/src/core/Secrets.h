#pragma once

#include <optional>
#include <string>

// Password hashing and random tokens (libsodium). Hashes are argon2id strings that carry their
// own salt and parameters.
class Secrets {
public:
    Secrets(); // initialises libsodium and draws the process's key for fingerprints

    std::optional<std::string> hashPassword(const std::string& password) const;
    bool verifyPassword(const std::string& hash, const std::string& password) const;
    // The memory one hash or check takes.
    static std::size_t hashMemoryBytes();

    // Hex text of `bytes` random bytes: render folder names, reset tokens, media file names.
    static std::string randomHex(std::size_t bytes);
    // A keyed BLAKE2b digest under a key that lives only in this process's memory.
    std::string fingerprint(const std::string& text) const;
    // An unkeyed digest, for reset tokens kept in the database.
    static std::string digest(const std::string& text);

private:
    unsigned char key_[32];
};
