#pragma once

#include "PostgresConnection.h"
#include "SqlDatabase.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

// A PostgreSQL database that several server processes share. A small pool of connections serves
// the request threads; a thread waits for a free one rather than opening its own, so N processes
// hold at most N x pool connections. A lost connection fails the request that met it and is
// reopened for the next.
class PostgresDatabase : public SqlDatabase {
public:
    // Connects once and brings the schema up to date; throws StorageError when it cannot.
    PostgresDatabase(const std::string& conninfo, int poolSize);
    ~PostgresDatabase() override;

    const SqlDialect& dialect() const override;
    void with(const Work& work) override;
    void transaction(const Work& work) override;

private:
    void migrate();

    std::mutex mutex_;
    std::condition_variable released_;
    std::vector<std::unique_ptr<PostgresConnection>> all_;
    std::vector<PostgresConnection*> free_;
};
