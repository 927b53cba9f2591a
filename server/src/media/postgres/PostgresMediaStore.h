#pragma once

#include "MediaStore.h"

#include <condition_variable>
#include <mutex>
#include <vector>

struct pg_conn;

// The media store in PostgreSQL, for a deployment that has a database and nothing else: each
// object a row of media_objects naming a number, its bytes rows of media_pieces of at most
// kPieceBytes under that number. A write puts all its pieces under a fresh number and points
// the key at it in one transaction, so a reader finds the old number or the new one, never a
// mix; what a write replaced goes in the same transaction. A film is read and written piece by
// piece, never whole in memory. Connections come from a pool of this process's own.
class PostgresMediaStore : public MediaStore {
public:
    // Connects and makes the tables when they are missing; throws std::runtime_error when the
    // database cannot be reached.
    PostgresMediaStore(std::string conninfo, int poolSize);
    ~PostgresMediaStore() override;

    Outcome put(const std::string& key, std::string_view data, Write mode, std::string& error) override;
    Outcome putFile(const std::string& key, const std::string& localPath, Write mode,
                    std::string& error) override;
    std::unique_ptr<MediaReader> open(const std::string& key) override;
    std::optional<std::uint64_t> size(const std::string& key) override;
    bool remove(const std::string& key) override;
    int removeAll(const std::string& prefix) override;
    std::vector<std::string> list(const std::string& prefix) override;
    bool hasRoom(std::uint64_t, std::uint64_t) override { return true; } // a full database fails the write
    std::optional<std::string> localPath(const std::string&) const override { return std::nullopt; }
    std::string describe() const override { return "database"; }

    // One connection of the pool for the time it is held; broken ones are reopened on release.
    class Lease {
    public:
        explicit Lease(PostgresMediaStore& store);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        pg_conn* get() const { return conn_; }

    private:
        PostgresMediaStore& store_;
        pg_conn* conn_;
    };

    // A piece of an object by its number; empty when it is gone.
    std::optional<std::string> piece(std::int64_t object, std::int64_t number);

private:
    template <class Source>
    Outcome write(const std::string& key, Write mode, std::string& error, Source next);
    pg_conn* connect();
    std::string conninfo_;
    std::size_t poolSize_;
    std::size_t made_ = 0;
    std::vector<pg_conn*> idle_;
    std::mutex mutex_;
    std::condition_variable freed_;
};
