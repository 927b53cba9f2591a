#include "SqliteDatabase.h"

#include "SchemaMigrations.h"
#include "SqlDialect.h"
#include "StorageError.h"

#include <sqlite3.h>

namespace {
// A row of the statement being stepped.
class SqliteRow final : public SqlRow {
public:
    explicit SqliteRow(sqlite3_stmt* stmt) : stmt_(stmt) {}
    std::int64_t integer(int column) const override { return sqlite3_column_int64(stmt_, column); }
    std::string text(int column) const override {
        const unsigned char* data = sqlite3_column_text(stmt_, column);
        const int size = sqlite3_column_bytes(stmt_, column);
        return data ? std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size))
                    : std::string();
    }
    double real(int column) const override { return sqlite3_column_double(stmt_, column); }
    bool isNull(int column) const override { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

private:
    sqlite3_stmt* stmt_;
};

// Leaves a kept statement ready for its next use, however its run ended.
struct ResetWhenDone {
    sqlite3_stmt* stmt;
    ~ResetWhenDone() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};
} // namespace

SqliteDatabase::SqliteDatabase(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("cannot open database " + path + ": " + message);
    }
    try {
        sqlite3_busy_timeout(db_, 5000);
        script("PRAGMA journal_mode=WAL");
        script("PRAGMA synchronous=NORMAL");
        script("PRAGMA foreign_keys=ON");
        migrate();
    } catch (...) {
        // No destructor runs for a constructor that throws: a refused file is let go here.
        finalizeAll();
        sqlite3_close(db_);
        throw;
    }
}

SqliteDatabase::~SqliteDatabase() {
    finalizeAll(); // the connection closes only without statements
    sqlite3_close(db_);
}

void SqliteDatabase::finalizeAll() {
    for (auto& [statement, stmt] : prepared_)
        sqlite3_finalize(stmt);
    prepared_.clear();
}

const SqlDialect& SqliteDatabase::dialect() const {
    return SqlDialect::sqlite();
}

void SqliteDatabase::migrate() {
    // A step that makes a table again drops the old one while others still refer to it; every
    // row goes back with its id, so the references hold again when the step is done. SQLite takes
    // this switch only outside a transaction.
    script("PRAGMA foreign_keys=OFF");
    inTransaction([](SqlConnection& db) { SchemaMigrations::bringUpToDate(db, SqlDialect::sqlite()); });
    script("PRAGMA foreign_keys=ON");
}

void SqliteDatabase::with(const Work& work) {
    std::lock_guard lock(mutex_);
    work(*this);
}

void SqliteDatabase::transaction(const Work& work) {
    std::lock_guard lock(mutex_);
    inTransaction(work);
}

void SqliteDatabase::inTransaction(const Work& work) {
    script(dialect().begin());
    try {
        work(*this);
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    script("COMMIT");
}

void SqliteDatabase::fail(const char* what, int code) {
    const std::string message = std::string("sqlite ") + what + ": " + sqlite3_errmsg(db_);
    if (code == SQLITE_FULL) throw StorageFullError(message);
    throw StorageError(message);
}

sqlite3_stmt* SqliteDatabase::prepared(const SqlStatement& statement) {
    auto found = prepared_.find(&statement);
    if (found != prepared_.end()) return found->second;
    const std::string sql = dialect().translate(statement.text);
    sqlite3_stmt* stmt = nullptr;
    if (int rc = sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        rc != SQLITE_OK)
        fail("prepare", rc);
    prepared_.emplace(&statement, stmt);
    return stmt;
}

std::int64_t SqliteDatabase::run(const SqlStatement& statement, SqlValues values, const RowReader& row) {
    sqlite3_stmt* stmt = prepared(statement);
    // A reader that ran a statement of its own would find this one half stepped.
    if (sqlite3_stmt_busy(stmt))
        throw StorageError(std::string("sqlite statement ") + statement.name + " in use");
    ResetWhenDone done{stmt};
    int index = 1;
    for (const SqlValue& value : values) {
        switch (value.kind()) {
        case SqlValue::Kind::Integer:
            sqlite3_bind_int64(stmt, index, value.integer());
            break;
        case SqlValue::Kind::Real:
            sqlite3_bind_double(stmt, index, value.real());
            break;
        case SqlValue::Kind::Text:
            sqlite3_bind_text(stmt, index, value.text(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
            break;
        }
        ++index;
    }
    const SqliteRow current(stmt);
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) fail("step", rc);
        if (row) row(current);
    }
    return sqlite3_stmt_readonly(stmt) ? 0 : sqlite3_changes(db_);
}

void SqliteDatabase::script(const char* sql) {
    char* error = nullptr;
    if (int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error); rc != SQLITE_OK) {
        std::string message = error ? error : "unknown";
        sqlite3_free(error);
        if (rc == SQLITE_FULL) throw StorageFullError("sqlite: " + message);
        throw StorageError("sqlite: " + message);
    }
}
