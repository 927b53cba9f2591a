#pragma once

#include <vector>

class SqlConnection;
class SqlDialect;

// The database schema as numbered steps. Both backends keep the number of the last step they
// ran in schema_version and run the newer ones at start, inside one transaction, so an older
// data folder or database is brought up to date in place.
struct SchemaMigration {
    int version;
    const char* sqlite;
    const char* postgres;
};

class SchemaMigrations {
public:
    static const std::vector<SchemaMigration>& all();
    static int latest() { return all().back().version; }
    // Runs the steps newer than the database's, in the caller's transaction; throws StorageError
    // for a database of a newer server, which is left as it is.
    static void bringUpToDate(SqlConnection& db, const SqlDialect& dialect);
};
