/*
 * Runs prepared statements over one libpq connection and turns libpq failures into StorageError.
 * ensureOpen connects or replaces an unusable connection; run prepares a statement when its name
 * is first used, binds the values as text and hands each row to the reader. Failed statements end
 * in fail, which drops a lost connection together with its prepared names, so the next use starts
 * afresh. Nothing here locks, so one thread at a time may use a connection.
 */
#include "PostgresConnection.h"

#include "SqlDialect.h"
#include "StorageError.h"

#include <charconv>
#include <libpq-fe.h>
#include <memory>
#include <vector>

namespace {
// A row of a result: PostgreSQL gives every value as text.
class PostgresRow final : public SqlRow {
public:
    PostgresRow(const pg_result* result, int row) : result_(result), row_(row) {}
    std::int64_t integer(int column) const override {
        const char* value = PQgetvalue(result_, row_, column);
        // NULL arrives as an empty string and reads as 0; only isNull tells it from a stored 0.
        return value && *value ? std::stoll(value) : 0;
    }
    std::string text(int column) const override {
        return std::string(PQgetvalue(result_, row_, column),
                           static_cast<std::size_t>(PQgetlength(result_, row_, column)));
    }
    // Exact and without regard to the locale.
    double real(int column) const override {
        const char* value = PQgetvalue(result_, row_, column);
        double number = 0;
        std::from_chars(value, value + PQgetlength(result_, row_, column), number);
        return number;
    }
    bool isNull(int column) const override { return PQgetisnull(result_, row_, column) == 1; }

private:
    const pg_result* result_;
    int row_;
};

// Clears the result on every way out of run, also when the row reader throws.
struct ClearWhenDone {
    pg_result* result;
    ~ClearWhenDone() { PQclear(result); }
};
} // namespace

PostgresConnection::PostgresConnection(std::string conninfo) : conninfo_(std::move(conninfo)) {}

PostgresConnection::~PostgresConnection() {
    if (conn_) PQfinish(conn_);
}

void PostgresConnection::ensureOpen() {
    if (conn_) {
        // A server that went away while this connection was idle has closed the socket:
        // reading shows it, so the request is not the one to find out.
        PQconsumeInput(conn_);
        // A connection left inside a transaction is replaced too, so new work starts outside one.
        if (PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_IDLE) return;
        PQfinish(conn_);
        conn_ = nullptr;
        // Prepared statements end with the server session; a name kept here would be run on the
        // new one without being prepared.
        prepared_.clear();
    }
    // The connection string is expanded last, so what it says itself wins over these defaults.
    const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"10", "vidora-server", conninfo_.c_str(), nullptr};
    conn_ = PQconnectdbParams(keys, values, 1);
    // The server's notices (a shutdown's FATAL line among them) would go raw to stderr.
    if (conn_)
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
    if (PQstatus(conn_) != CONNECTION_OK) {
        std::string message = conn_ ? PQerrorMessage(conn_) : "out of memory";
        PQfinish(conn_);
        conn_ = nullptr;
        while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
            message.pop_back();
        throw StorageError("cannot reach the database: " + message);
    }
}

// Frees the result itself, so callers must not clear it again. The message belongs to the
// connection and the SQLSTATE to the result, so both are read before either is freed.
void PostgresConnection::fail(const std::string& what, pg_result* result) {
    std::string message = PQerrorMessage(conn_);
    // SQLSTATE class 53 "insufficient resources", 53100 "disk_full".
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    bool diskFull = state && std::string(state) == "53100";
    if (result) PQclear(result);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    if (PQstatus(conn_) != CONNECTION_OK) {
        PQfinish(conn_);
        conn_ = nullptr;
        prepared_.clear();
        throw StorageError("database connection lost: " + message);
    }
    if (diskFull) throw StorageFullError(what + ": " + message);
    throw StorageError(what + ": " + message);
}

std::int64_t PostgresConnection::run(const SqlStatement& statement, SqlValues values, const RowReader& row) {
    // Opens only a missing connection. Calling ensureOpen on an open one would close it in the
    // middle of a transaction, because it is not idle then.
    if (!conn_) ensureOpen();
    auto made = prepared_.find(statement.name);
    if (made == prepared_.end()) {
        const std::string sql = SqlDialect::postgres().translate(statement.text);
        PGresult* result = PQprepare(conn_, statement.name, sql.c_str(), 0, nullptr);
        if (PQresultStatus(result) != PGRES_COMMAND_OK)
            fail(std::string("prepare ") + statement.name, result);
        PQclear(result);
        // Keeps the caller's pointer, not a copy: the statement's text must live as long as this
        // connection.
        made = prepared_.emplace(statement.name, statement.text).first;
    }
    // Two statements under one name would run one for the other.
    if (made->second != statement.text && std::string(made->second) != statement.text)
        throw std::logic_error(std::string("two sql statements are named ") + statement.name);
    std::vector<std::string> numbers; // the text of each number, kept while the statement runs
    // Reserved for all values at once: if the vector grew, its strings would move, and the
    // pointers already in texts could dangle.
    numbers.reserve(values.size());
    std::vector<const char*> texts;
    for (const SqlValue& value : values) {
        switch (value.kind()) {
        case SqlValue::Kind::Integer:
            numbers.push_back(std::to_string(value.integer()));
            texts.push_back(numbers.back().c_str());
            break;
        case SqlValue::Kind::Real: {
            char text[32];
            auto end = std::to_chars(text, text + sizeof text, value.real()).ptr;
            numbers.emplace_back(text, end);
            texts.push_back(numbers.back().c_str());
            break;
        }
        case SqlValue::Kind::Text:
            texts.push_back(value.text());
            break;
        }
    }
    PGresult* result = PQexecPrepared(conn_, statement.name, static_cast<int>(texts.size()), texts.data(),
                                      nullptr, nullptr, 0);
    ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(statement.name, result);
    // Made only after the check above, since fail has already cleared the result it was given.
    ClearWhenDone done{result};
    if (row)
        for (int at = 0; at < PQntuples(result); ++at)
            row(PostgresRow(result, at));
    // Commands that count no rows give an empty text, which becomes 0.
    const char* count = PQcmdTuples(result);
    return count && *count ? std::stoll(count) : 0;
}

void PostgresConnection::script(const char* sql) {
    if (!conn_) ensureOpen();
    PGresult* result = PQexec(conn_, sql);
    ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail("statement", result);
    PQclear(result);
}

void PostgresConnection::rollback() {
    // After a lost connection there is nothing to send: the server undoes an open transaction when
    // its session ends.
    if (conn_ && PQstatus(conn_) == CONNECTION_OK) PQclear(PQexec(conn_, "ROLLBACK"));
}
