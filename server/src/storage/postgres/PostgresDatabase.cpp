/*
 * Lends a fixed pool of connections to threads and runs work on them, bare or inside a
 * transaction. Borrowing waits for a free connection and reopens it if needed; transaction is
 * built on with. The pool is filled before migrate runs, because migrate borrows from it.
 */
#include "PostgresDatabase.h"

#include "SchemaMigrations.h"
#include "SqlDialect.h"

#include <algorithm>

namespace {
// Serialises the schema steps of processes that start at the same moment.
const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7306010001)";
} // namespace

PostgresDatabase::PostgresDatabase(const std::string& conninfo, int poolSize) {
    // At least one connection, even for a poolSize of 0: with an empty pool, with would wait
    // forever.
    for (int i = 0; i < std::max(poolSize, 1); ++i) {
        all_.push_back(std::make_unique<PostgresConnection>(conninfo));
        free_.push_back(all_.back().get());
    }
    migrate();
}

PostgresDatabase::~PostgresDatabase() = default;

const SqlDialect& PostgresDatabase::dialect() const {
    return SqlDialect::postgres();
}

// Work must not call with again: in a pool of one it would wait for itself.
void PostgresDatabase::with(const Work& work) {
    PostgresConnection* connection = nullptr;
    {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [this] { return !free_.empty(); });
        connection = free_.back();
        free_.pop_back();
    }
    struct Return {
        PostgresDatabase& self;
        PostgresConnection* connection;
        ~Return() {
            {
                std::lock_guard lock(self.mutex_);
                self.free_.push_back(connection);
            }
            self.released_.notify_one();
        }
    } giveBack{*this, connection};
    connection->ensureOpen();
    work(*connection);
}

void PostgresDatabase::transaction(const Work& work) {
    with([&](SqlConnection& db) {
        auto& connection = static_cast<PostgresConnection&>(db);
        connection.script(dialect().begin());
        try {
            work(connection);
            connection.script("COMMIT");
        } catch (...) {
            connection.rollback();
            throw;
        }
    });
}

void PostgresDatabase::migrate() {
    transaction([](SqlConnection& db) {
        // Held until the transaction ends, so a second process waits here.
        db.script(kMigrationLock);
        SchemaMigrations::bringUpToDate(db, SqlDialect::postgres());
    });
}
