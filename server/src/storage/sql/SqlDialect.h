#pragma once

#include <string>
#include <string_view>

struct SchemaMigration;

// Where the backends' SQL differs, in one place. The server's statements are written once in
// the SQL both engines read, with these pieces for what they spell differently:
//   ?1, ?2, ... (or ? for the next number)  a bound value; PostgreSQL numbers them $1, $2, ...
//   {greatest}                              the larger of its arguments: max() or greatest()
//   {caseless X}                            X compared without regard to ASCII case, the way
//                                           the index on users' addresses is made
//   {for_update}                            locks the rows a transaction read until it ends
//                                           (PostgreSQL; a SQLite transaction locks the file)
//   {session_order}                         the order web sessions were made in (SQLite's rowid,
//                                           PostgreSQL's made)
// Text in single quotes and names in double quotes are left as they are. Bound values are typed by
// where they stand; where nothing says (a select list, a function's argument), the statement
// says CAST(?n AS BIGINT) or CAST(?n AS TEXT), which both engines read. RETURNING, ON CONFLICT
// and excluded are the same in both.
class SqlDialect {
public:
    static const SqlDialect& sqlite();
    static const SqlDialect& postgres();

    // The statement in this backend's spelling; throws std::logic_error on a piece it does not know.
    std::string translate(std::string_view statement) const;
    // What begins a transaction: SQLite takes the write lock at once, so that two transactions
    // never both read and then both wait to write.
    const char* begin() const { return begin_; }
    // The text of a schema step for this backend.
    const char* schemaStep(const SchemaMigration& step) const;

private:
    enum class Backend { Sqlite, Postgres };
    explicit SqlDialect(Backend backend, const char* begin) : backend_(backend), begin_(begin) {}
    std::string translate(std::string_view statement, int& highest) const;
    std::string piece(std::string_view name, const std::string& argument) const;
    Backend backend_;
    const char* begin_;
};
