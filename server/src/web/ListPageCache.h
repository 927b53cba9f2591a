#pragma once

#include "TextCompression.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

// The body of each account's "Mine film" page, made once and kept while the account's list
// version (moved by the database with every change to the account's projects) and name stay
// the same. The session's own look-up brings the version, so a kept page costs no query and is
// never older than the database. Each is kept with its compressed piece, made once when it is
// kept, so that no request compresses it again. The bodies kept take at most `budgetBytes`
// together (their compressed pieces, a fraction of that, beside); beyond that others are
// dropped to make room.
class ListPageCache {
public:
    explicit ListPageCache(std::size_t budgetBytes = 32 * 1024 * 1024) : budget_(budgetBytes) {}

    // The kept body, or nothing when it was made for another version or name.
    std::shared_ptr<const CompressedText> find(std::int64_t account, std::int64_t version,
                                               const std::string& name) const;
    // Keeps a body made after `version` was read (so it is at least that new); a body of an
    // older version than the kept one is not kept.
    void keep(std::int64_t account, std::int64_t version, const std::string& name,
              std::shared_ptr<const CompressedText> body);
    void keep(std::int64_t account, std::int64_t version, const std::string& name, std::string body) {
        keep(account, version, name, std::make_shared<const CompressedText>(std::move(body)));
    }

private:
    struct Kept {
        std::int64_t version = 0;
        std::string name;
        std::shared_ptr<const CompressedText> body;
    };
    std::size_t budget_;
    std::size_t used_ = 0;
    mutable std::mutex mutex_;
    std::unordered_map<std::int64_t, Kept> kept_;
};
