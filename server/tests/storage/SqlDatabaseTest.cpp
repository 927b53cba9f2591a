// The connections of each backend under the server's statements: values go in and come back as
// they were, and a statement is never mistaken for another.
#include "BackendTest.h"
#include "PostgresDatabase.h"
#include "SqliteDatabase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <stdexcept>
#include <stdlib.h>

namespace {
// Runs the same statements through SqlConnection on each backend, so that both are held to one
// behaviour except where a test asks onPostgres(). SetUp opens either a PostgreSQL database from
// the backend's arguments or a new SQLite file in a directory of its own, and TearDown undoes it.
// The tests reach the connection only inside with() or transaction(), and rows only inside the
// reader given to run().
class SqlDatabaseTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be asked for here
        // before a database is opened.
        if (IsSkipped()) return;
        if (onPostgres()) {
            database_ = std::make_unique<PostgresDatabase>(databaseArgs().at(1), 1);
            return;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "vidora-sql-test-XXXXXX").string();
        // Writes the real name over the X's in pattern, which is why dir_ is set only afterwards.
        ASSERT_TRUE(mkdtemp(pattern.data()));
        dir_ = pattern;
        database_ = std::make_unique<SqliteDatabase>(dir_ + "/vidora.sqlite");
    }
    void TearDown() override {
        // The database is closed before its directory is removed. On PostgreSQL dir_ is empty and
        // nothing is deleted.
        database_.reset();
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
        BackendTest::TearDown();
    }
    std::string dir_;
    std::unique_ptr<SqlDatabase> database_;
};
VIDORA_ON_EACH_BACKEND(SqlDatabaseTest);

const SqlStatement kEcho{"echo",
                         "SELECT CAST(?1 AS BIGINT), CAST(?2 AS TEXT), CAST(?3 AS DOUBLE PRECISION), NULL"};

TEST_P(SqlDatabaseTest, ValuesComeBackAsTheyWereBound) {
    struct Case {
        std::int64_t integer;
        std::string text;
        double real;
    };
    // The limits of a 64-bit integer would not survive a detour through a double, and the texts
    // hold quotes, placeholders and SQL that must stay plain data.
    const Case cases[] = {
        {0, "", 0.0},
        {std::numeric_limits<std::int64_t>::max(), "Åse's \"film\" ?1 {greatest} $1", 0.1},
        {std::numeric_limits<std::int64_t>::min(), "line\nbreak; DROP TABLE users; --", -1234.5678901234567},
        {-1, std::string(100000, 'x'), 1e300},
    };
    for (const Case& c : cases) {
        database_->with([&](SqlConnection& db) {
            // The checks in the reader run once for each row, so without this count a result with
            // no rows would pass.
            int rows = 0;
            db.run(kEcho, {c.integer, c.text, c.real}, [&](const SqlRow& row) {
                ++rows;
                EXPECT_EQ(row.integer(0), c.integer);
                EXPECT_EQ(row.text(1), c.text);
                EXPECT_EQ(row.real(2), c.real) << "exact, both ways";
                EXPECT_FALSE(row.isNull(0));
                EXPECT_TRUE(row.isNull(3));
            });
            EXPECT_EQ(rows, 1);
        });
    }
}

TEST_P(SqlDatabaseTest, ATransactionThatThrowsLeavesNothingBehind) {
    static const SqlStatement kAdd{"test_add_task",
                                   "INSERT INTO periodic_tasks(task, last_run) VALUES(?, ?)"};
    static const SqlStatement kCount{"test_count_tasks",
                                     "SELECT count(*) FROM periodic_tasks WHERE task = ?"};
    EXPECT_THROW(database_->transaction([](SqlConnection& db) {
        EXPECT_EQ(db.run(kAdd, {"sweep", 1}), 1);
        throw StorageError("given up");
    }),
                 StorageError);
    // Starts at -1 so that a reader that never ran is not taken for a count of 0.
    std::int64_t count = -1;
    database_->with([&](SqlConnection& db) {
        db.run(kCount, {"sweep"}, [&](const SqlRow& row) { count = row.integer(0); });
    });
    EXPECT_EQ(count, 0);
}

TEST_P(SqlDatabaseTest, AStatementIsNeverTakenForAnother) {
    // PostgreSQL keeps statements by name: a second text under a name in use is refused, not run.
    static const SqlStatement kOne{"test_same_name", "SELECT 1"};
    static const SqlStatement kTwo{"test_same_name", "SELECT 2"};
    // A reader that ran the statement it reads would find it half stepped (SQLite) or be given
    // the rows of another.
    database_->with([&](SqlConnection& db) {
        // Both statements run inside one with(), so the shared name meets itself on the same
        // connection.
        std::int64_t one = 0;
        db.run(kOne, {}, [&](const SqlRow& row) { one = row.integer(0); });
        EXPECT_EQ(one, 1);
        if (onPostgres()) {
            EXPECT_THROW(db.run(kTwo, {}), std::logic_error);
        } else {
            std::int64_t two = 0;
            db.run(kTwo, {}, [&](const SqlRow& row) { two = row.integer(0); });
            EXPECT_EQ(two, 2) << "SQLite keeps each statement by itself";
            EXPECT_THROW(db.run(kOne, {}, [&](const SqlRow&) { db.run(kOne, {}); }), StorageError);
        }
    });
}
} // namespace
