#include "PostgresConnection.h"

#include "Storage.h"

#include <libpq-fe.h>

PostgresRows::PostgresRows(pg_result* result) : result_(result, PQclear) {}

int PostgresRows::size() const {
    return PQntuples(result_.get());
}

std::int64_t PostgresRows::integer(int row, int column) const {
    const char* value = PQgetvalue(result_.get(), row, column);
    return value && *value ? std::stoll(value) : 0;
}

std::string PostgresRows::text(int row, int column) const {
    return std::string(PQgetvalue(result_.get(), row, column),
                       static_cast<std::size_t>(PQgetlength(result_.get(), row, column)));
}

bool PostgresRows::isNull(int row, int column) const {
    return PQgetisnull(result_.get(), row, column) == 1;
}

std::int64_t PostgresRows::affected() const {
    const char* count = PQcmdTuples(result_.get());
    return count && *count ? std::stoll(count) : 0;
}

PostgresConnection::PostgresConnection(std::string conninfo) : conninfo_(std::move(conninfo)) {}

PostgresConnection::~PostgresConnection() {
    if (conn_) PQfinish(conn_);
}

void PostgresConnection::ensureOpen() {
    if (conn_) {
        // A server that went away while this connection was idle has closed the socket:
        // reading shows it, so the request is not the one to find out.
        PQconsumeInput(conn_);
        if (PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_IDLE) return;
        PQfinish(conn_);
        conn_ = nullptr;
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

PostgresRows PostgresConnection::run(const char* name, const char* sql,
                                     const std::vector<std::string>& values) {
    if (!conn_) ensureOpen();
    if (!prepared_.count(name)) {
        PGresult* made = PQprepare(conn_, name, sql, 0, nullptr);
        if (PQresultStatus(made) != PGRES_COMMAND_OK) fail(std::string("prepare ") + name, made);
        PQclear(made);
        prepared_.insert(name);
    }
    std::vector<const char*> pointers;
    std::vector<int> lengths;
    for (const std::string& value : values) {
        pointers.push_back(value.c_str());
        lengths.push_back(static_cast<int>(value.size()));
    }
    PGresult* result = PQexecPrepared(conn_, name, static_cast<int>(values.size()), pointers.data(),
                                      lengths.data(), nullptr, 0);
    ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(name, result);
    return PostgresRows(result);
}

void PostgresConnection::exec(const char* sql) {
    if (!conn_) ensureOpen();
    PGresult* result = PQexec(conn_, sql);
    ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail("statement", result);
    PQclear(result);
}

void PostgresConnection::rollback() {
    if (conn_ && PQstatus(conn_) == CONNECTION_OK) PQclear(PQexec(conn_, "ROLLBACK"));
}
