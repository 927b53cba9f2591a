#pragma once

#include <vector>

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
};
