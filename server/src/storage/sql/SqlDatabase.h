#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class SqlDialect;

// One statement of the server, written once for every backend (see SqlDialect for the spelling).
// Statements are constants that live as long as the program: backends prepare each once per
// connection and keep it by its address; the name names it in errors and to PostgreSQL.
struct SqlStatement {
    const char* name;
    const char* text;
};

// A value bound to a statement: an integer, a real, or text (NUL-terminated, valid for the call
// it is passed to). There is no boolean: flags are stored as 0 or 1.
class SqlValue {
public:
    enum class Kind { Integer, Real, Text };
    SqlValue(std::int64_t value) : kind_(Kind::Integer), integer_(value) {}
    SqlValue(int value) : kind_(Kind::Integer), integer_(value) {}
    SqlValue(double value) : kind_(Kind::Real), real_(value) {}
    SqlValue(const std::string& value) : kind_(Kind::Text), text_(value.c_str()), size_(value.size()) {}
    SqlValue(const char* value)
        : kind_(Kind::Text), text_(value), size_(std::char_traits<char>::length(value)) {}
    SqlValue(bool) = delete;

    Kind kind() const { return kind_; }
    std::int64_t integer() const { return integer_; }
    double real() const { return real_; }
    const char* text() const { return text_; }
    std::size_t size() const { return size_; }

private:
    Kind kind_;
    std::int64_t integer_ = 0;
    double real_ = 0;
    const char* text_ = nullptr;
    std::size_t size_ = 0;
};
using SqlValues = std::initializer_list<SqlValue>;

// One row of a result, read by column.
class SqlRow {
public:
    virtual std::int64_t integer(int column) const = 0;
    virtual std::string text(int column) const = 0;
    virtual double real(int column) const = 0;
    virtual bool isNull(int column) const = 0;

protected:
    ~SqlRow() = default;
};

// A connection that one caller has to itself for the while it holds it.
class SqlConnection {
public:
    using RowReader = std::function<void(const SqlRow&)>;
    virtual ~SqlConnection() = default;
    // Runs the statement with `values` bound to ?1, ?2, ...; `row` reads each row of its result
    // (and runs no statement itself). Gives how many rows an INSERT, UPDATE or DELETE changed.
    virtual std::int64_t run(const SqlStatement& statement, SqlValues values, const RowReader& row = {}) = 0;
    // Statements without values in the backend's own spelling (schema steps, settings).
    virtual void script(const char* sql) = 0;
};

// A database reached through connections of one backend.
class SqlDatabase {
public:
    using Work = std::function<void(SqlConnection&)>;
    virtual ~SqlDatabase() = default;
    virtual const SqlDialect& dialect() const = 0;
    // Runs `work` on a connection no other thread uses meanwhile.
    virtual void with(const Work& work) = 0;
    // The same inside one transaction: committed when `work` returns, rolled back when it throws.
    // A transaction that writes holds out every other writer until it ends.
    virtual void transaction(const Work& work) = 0;
};

// Every row of a result, each read by `read`.
template <typename Read>
auto allRows(SqlConnection& db, const SqlStatement& statement, SqlValues values, Read read) {
    std::vector<std::decay_t<decltype(read(std::declval<const SqlRow&>()))>> found;
    db.run(statement, values, [&](const SqlRow& row) { found.push_back(read(row)); });
    return found;
}

// The first row of a result, read by `read`; empty without one.
template <typename Read>
auto firstRow(SqlConnection& db, const SqlStatement& statement, SqlValues values, Read read) {
    std::optional<std::decay_t<decltype(read(std::declval<const SqlRow&>()))>> found;
    db.run(statement, values, [&](const SqlRow& row) {
        if (!found) found = read(row);
    });
    return found;
}
