#include "PostgresRig.h"

#include "ProcessRunner.h"
#include "TestMedia.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace {
void adminCommand(const std::string& sql) {
    PGconn* conn = PQconnectdb(PostgresRig::adminUrl().value_or("").c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::string message = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error("test cluster: " + message);
    }
    PGresult* result = PQexec(conn, sql.c_str());
    bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    std::string message = PQerrorMessage(conn);
    PQclear(result);
    PQfinish(conn);
    if (!ok) throw std::runtime_error("test cluster: " + message);
}
} // namespace

void PostgresRig::admin(const std::string& sql) {
    adminCommand(sql);
}

std::optional<std::string> PostgresRig::adminUrl() {
    const char* url = std::getenv("VIDORA_TEST_POSTGRES");
    if (!url || !*url) return std::nullopt;
    return std::string(url);
}

std::string PostgresRig::createDatabase() {
    static std::mt19937_64 random(std::random_device{}() ^ static_cast<unsigned long>(getpid()));
    std::string name = "test_" + std::to_string(getpid()) + "_" + std::to_string(random() % 1000000000);
    // Names are made here from digits only. Copied through the write-ahead log, not as files: a
    // file copy makes the cluster checkpoint first, and a checkpoint fails while the media
    // store's full-database test holds a tablespace on a full disk, failing whichever test made
    // its database at that moment.
    adminCommand("CREATE DATABASE " + name + " STRATEGY WAL_LOG");
    return name;
}

void PostgresRig::dropDatabase(const std::string& name) {
    try {
        adminCommand("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    } catch (const std::exception&) {
        // A cluster stopped by the test itself; the rig removes it whole.
    }
}

std::vector<std::string> PostgresRig::column(const std::string& database, const std::string& sql) {
    PGconn* conn = PQconnectdb(databaseUrl(database).c_str());
    PGresult* result = PQstatus(conn) == CONNECTION_OK ? PQexec(conn, sql.c_str()) : nullptr;
    if (!result || PQresultStatus(result) != PGRES_TUPLES_OK) {
        std::string message = PQerrorMessage(conn);
        PQclear(result);
        PQfinish(conn);
        throw std::runtime_error("test database: " + message);
    }
    std::vector<std::string> values;
    for (int row = 0; row < PQntuples(result); ++row)
        values.emplace_back(PQgetvalue(result, row, 0));
    PQclear(result);
    PQfinish(conn);
    return values;
}

std::string PostgresRig::databaseUrl(const std::string& name) {
    // The rig's string names the "postgres" database: postgresql://postgres@/postgres?host=DIR
    std::string url = adminUrl().value_or("");
    auto slash = url.find("@/");
    auto query = url.find('?');
    if (slash == std::string::npos || query == std::string::npos) return url;
    return url.substr(0, slash + 2) + name + url.substr(query);
}

bool PostgresRig::script(const std::string& command, const std::string& dir, std::string& output) {
    const char* rig = std::getenv("VIDORA_PG_RIG");
    if (!rig || !*rig) return false;
    std::string log = std::filesystem::temp_directory_path() / ("vidora-pg-rig-" + std::to_string(getpid()));
    std::vector<std::string> args = {rig, command};
    if (!dir.empty()) args.push_back(dir);
    ProcessResult result = ProcessRunner::run(args, {}, log, 120);
    output = TestMedia::readFile(log);
    std::filesystem::remove(log);
    return result.exitCode == 0;
}

bool PostgresRig::start(const std::string& dir, std::string& startedDir, std::string& url,
                        std::string& output) {
    if (!script("start", dir, output)) return false;
    std::istringstream lines(output);
    std::string line;
    url.clear();
    while (std::getline(lines, line))
        if (line.rfind("postgresql://", 0) == 0) url = line;
    // The rig's string names its socket folder, which is the cluster's folder: ...?host=DIR
    auto host = url.find("?host=");
    if (host == std::string::npos) return false;
    startedDir = url.substr(host + 6);
    return !startedDir.empty();
}
