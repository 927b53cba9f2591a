/*
 * Turns a statement of the shared spelling into one a backend can prepare. The public translate
 * starts a counter of value numbers and hands it to the private one, which walks the text once,
 * copying quoted parts whole, renumbering values and passing pieces in braces to piece(). A
 * piece's argument goes through the same walk with the same counter, so numbering runs on through
 * it. Mistakes in a statement raise std::logic_error, since statements are part of the program and
 * not input.
 */
#include "SqlDialect.h"

#include "SchemaMigrations.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

// Built on first use and kept until the program ends, so callers may hold the reference.
const SqlDialect& SqlDialect::sqlite() {
    static const SqlDialect dialect(Backend::Sqlite, "BEGIN IMMEDIATE");
    return dialect;
}

const SqlDialect& SqlDialect::postgres() {
    static const SqlDialect dialect(Backend::Postgres, "BEGIN");
    return dialect;
}

const char* SqlDialect::schemaStep(const SchemaMigration& step) const {
    return backend_ == Backend::Sqlite ? step.sqlite : step.postgres;
}

std::string SqlDialect::piece(std::string_view name, const std::string& argument) const {
    const bool sqlite = backend_ == Backend::Sqlite;
    auto need = [&](bool withArgument) {
        // Throws when the two disagree: a piece that needs an argument got none, or one that takes
        // none got some. {caseless} and {greatest a} both fail here.
        if (withArgument == argument.empty())
            throw std::logic_error("sql piece {" + std::string(name) + "} " +
                                   (withArgument ? "needs an argument" : "takes no argument"));
    };
    const std::string& arg = argument;
    if (name == "greatest") {
        need(false);
        return sqlite ? "max" : "greatest";
    }
    if (name == "caseless") {
        need(true);
        return sqlite ? arg + " COLLATE NOCASE" : "lower(" + arg + " COLLATE \"C\")";
    }
    if (name == "for_update") {
        need(false);
        return sqlite ? "" : "FOR UPDATE";
    }
    if (name == "session_order") {
        need(false);
        return sqlite ? "rowid" : "made";
    }
    throw std::logic_error("unknown sql piece {" + std::string(name) + "}");
}

std::string SqlDialect::translate(std::string_view statement) const {
    int highest = 0; // the highest number given to a value so far: a bare ? is the next
    return translate(statement, highest);
}

// `highest` is shared with the caller by reference, so values inside a piece's argument count for
// the bare ? that come after it.
std::string SqlDialect::translate(std::string_view statement, int& highest) const {
    std::string out;
    out.reserve(statement.size() + 16);
    for (std::size_t i = 0; i < statement.size();) {
        const char c = statement[i];
        if (c == '\'' ||
            c == '"') { // a literal or a quoted name, to its closing quote ('' and "" stay inside)
            std::size_t end = i + 1;
            while (end < statement.size()) {
                if (statement[end] == c) {
                    if (end + 1 < statement.size() && statement[end + 1] == c) {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            if (end >= statement.size()) throw std::logic_error("unclosed quote in sql statement");
            out.append(statement.substr(i, end + 1 - i));
            i = end + 1;
        } else if (c == '?') {
            std::size_t end = i + 1;
            while (end < statement.size() && std::isdigit(static_cast<unsigned char>(statement[end])))
                ++end;
            // A bare ? takes the number after the highest so far, not after the last one written:
            // "?2, ?1, ?" gives 2, 1, 3. Digits too large for an int make stoi throw
            // std::out_of_range.
            const int number =
                end > i + 1 ? std::stoi(std::string(statement.substr(i + 1, end - i - 1))) : highest + 1;
            if (number < 1) throw std::logic_error("sql values are numbered from 1");
            highest = std::max(highest, number);
            out += backend_ == Backend::Sqlite ? "?" : "$";
            out += std::to_string(number);
            i = end;
        } else if (c == '{') {
            // The first } ends the piece, so an argument can hold values but not another piece.
            const std::size_t end = statement.find('}', i);
            if (end == std::string_view::npos) throw std::logic_error("unclosed { in sql statement");
            std::string_view inside = statement.substr(i + 1, end - i - 1);
            const std::size_t space = inside.find(' ');
            std::string_view name = inside.substr(0, space);
            std::string_view argument =
                space == std::string_view::npos ? std::string_view() : inside.substr(space + 1);
            // The argument is translated before the piece is put around it: for PostgreSQL,
            // {caseless ?1} first becomes $1 and then lower($1 COLLATE "C").
            out += piece(name, translate(argument, highest));
            i = end + 1;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}
