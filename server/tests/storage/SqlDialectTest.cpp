// The one place where the backends' SQL differs: each statement as SQLite and PostgreSQL read it.
#include "SqlDialect.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {
struct Spelling {
    const char* statement;
    const char* sqlite;
    const char* postgres;
};

const Spelling kSpellings[] = {
    {"SELECT id FROM users WHERE name_key = ? AND created <= ?",
     "SELECT id FROM users WHERE name_key = ?1 AND created <= ?2",
     "SELECT id FROM users WHERE name_key = $1 AND created <= $2"},
    // A number says which value; a bare one after it is the next after the highest so far.
    {"VALUES(?1, ?2, ?2) WHERE x = ?1 OR y = ?", "VALUES(?1, ?2, ?2) WHERE x = ?1 OR y = ?3",
     "VALUES($1, $2, $2) WHERE x = $1 OR y = $3"},
    {"?3, ?, ?12", "?3, ?4, ?12", "$3, $4, $12"},
    // Quoted text and names are left alone, quotes doubled inside them too.
    {"SELECT '?', 'it''s {greatest} ?', \"public\", \"a\"\"?\" FROM t WHERE x = ?",
     "SELECT '?', 'it''s {greatest} ?', \"public\", \"a\"\"?\" FROM t WHERE x = ?1",
     "SELECT '?', 'it''s {greatest} ?', \"public\", \"a\"\"?\" FROM t WHERE x = $1"},
    {"SET bytes = {greatest}(bytes + CAST(?2 AS BIGINT), 0)",
     "SET bytes = max(bytes + CAST(?2 AS BIGINT), 0)", "SET bytes = greatest(bytes + CAST($2 AS BIGINT), 0)"},
    {"WHERE {caseless email} = {caseless ?} ORDER BY id",
     "WHERE email COLLATE NOCASE = ?1 COLLATE NOCASE ORDER BY id",
     "WHERE lower(email COLLATE \"C\") = lower($1 COLLATE \"C\") ORDER BY id"},
    // The numbering goes on through a piece's argument.
    {"a = ? AND {caseless b} = {caseless ?} AND c = ?",
     "a = ?1 AND b COLLATE NOCASE = ?2 COLLATE NOCASE AND c = ?3",
     "a = $1 AND lower(b COLLATE \"C\") = lower($2 COLLATE \"C\") AND c = $3"},
    {"SELECT x FROM t WHERE id = ? {for_update}", "SELECT x FROM t WHERE id = ?1 ",
     "SELECT x FROM t WHERE id = $1 FOR UPDATE"},
    {"ORDER BY {session_order} DESC", "ORDER BY rowid DESC", "ORDER BY made DESC"},
    {"DELETE FROM t", "DELETE FROM t", "DELETE FROM t"},
};

TEST(SqlDialect, EachStatementIsSpelledAsItsBackendReadsIt) {
    for (const Spelling& spelling : kSpellings) {
        EXPECT_EQ(SqlDialect::sqlite().translate(spelling.statement), spelling.sqlite) << spelling.statement;
        EXPECT_EQ(SqlDialect::postgres().translate(spelling.statement), spelling.postgres)
            << spelling.statement;
    }
}

TEST(SqlDialect, AStatementItCannotSpellIsRefused) {
    for (const char* statement :
         {"SELECT {nothing}", "SELECT {greatest x}(1, 2)", "WHERE {caseless} = 1",
          "WHERE {caseless email = 1", "WHERE name = 'open", "WHERE \"open = 1", "WHERE a = ?0"}) {
        EXPECT_THROW(SqlDialect::sqlite().translate(statement), std::logic_error) << statement;
        EXPECT_THROW(SqlDialect::postgres().translate(statement), std::logic_error) << statement;
    }
}

} // namespace
