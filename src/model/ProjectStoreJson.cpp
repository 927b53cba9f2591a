/*
 * Converts the project list between JSON text and a QJsonArray, and supplies the id and timeline
 * operations that work on such arrays. Reading accepts either an array of projects or an object
 * whose member values are the projects; an object is decoded by Qt, then its raw text is scanned
 * again to recover the member order. Writing is one recursive pass that appends to a single byte
 * buffer. Nothing here keeps state: the timeline functions return new arrays and leave their input
 * as it was.
 */
#include "ProjectStoreJson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

qsizetype skipSpace(const QByteArray& text, qsizetype i) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    return i;
}

// The index just past the string token that starts with the quote at i.
qsizetype skipString(const QByteArray& text, qsizetype i) {
    // A backslash takes the byte after it along, so in "a\"b" the inner quote does not end the
    // token.
    for (++i; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return i;
}

// The index of the ',' or '}' that ends the value starting at i.
qsizetype skipValue(const QByteArray& text, qsizetype i) {
    // Depth counts the brackets opened inside the value, so in [1,2],"b" the comma after 1 is
    // passed at depth 1 and the one after ] ends the value at depth 0. Strings are jumped whole,
    // because brackets and commas in a title must not count.
    int depth = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            i = skipString(text, i);
            continue;
        }
        if (c == '{' || c == '[') ++depth;
        if (c == '}' || c == ']') {
            if (depth == 0) return i;
            --depth;
        }
        if (c == ',' && depth == 0) return i;
        ++i;
    }
    return i;
}

// Goes through QVariant so that an id stored as the string "7" also reads as 7; a value that does
// not convert gives 0.
int intOf(const QJsonValue& value) {
    return value.toVariant().toInt();
}

} // namespace

// QJsonObject holds its members sorted by key, so their order in the file can only be taken from
// the text. The scan does not validate: parse calls it after the decoder has accepted the same
// text. A repeated name keeps its first place and is listed once.
QStringList ProjectStoreJson::memberOrder(const QByteArray& text) {
    QStringList names;
    qsizetype i = skipSpace(text, 0);
    if (text.startsWith("\xEF\xBB\xBF")) i = skipSpace(text, 3);
    if (i >= text.size() || text[i] != '{') return names;
    i = skipSpace(text, i + 1);
    while (i < text.size() && text[i] == '"') {
        const qsizetype end = skipString(text, i);
        // The decoder turns the token's escapes into the name QJsonObject knows it by.
        const QJsonDocument key = QJsonDocument::fromJson("[" + text.mid(i, end - i) + "]");
        const QString name = key.array().at(0).toString();
        if (!names.contains(name)) names.append(name);
        i = skipSpace(text, end);
        if (i < text.size() && text[i] == ':') ++i;
        i = skipValue(text, skipSpace(text, i));
        if (i >= text.size() || text[i] == '}') break;
        i = skipSpace(text, i + 1);
    }
    return names;
}

ProjectStoreJson::Parsed ProjectStoreJson::parse(const QByteArray& text) {
    Parsed result;
    const QByteArray trimmed = text.trimmed();
    // Blank text returns an empty list without the error that undecodable text gets.
    if (trimmed.isEmpty()) return result;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(trimmed, &error);
    if (error.error != QJsonParseError::NoError) {
        result.ok = false;
        result.error = error.errorString() + " at offset " + QString::number(error.offset);
        return result;
    }
    if (trimmed.startsWith('{') && doc.isObject()) {
        const QJsonObject object = doc.object();
        // Only the values enter the list, in text order; the member names are dropped.
        for (const QString& name : memberOrder(trimmed))
            result.list.append(object.value(name));
        return result;
    }
    if (!trimmed.startsWith('{') && doc.isArray()) {
        result.list = doc.array();
        return result;
    }
    result.ok = false;
    result.error = QStringLiteral("neither a list nor an object of projects");
    return result;
}

namespace {

void writeString(QByteArray& out, const QString& text) {
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        // Unsigned, so that the bytes of multi-byte UTF-8 characters compare as 0x80 or more and
        // are copied unchanged instead of being escaped as control characters.
        const auto u = uchar(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u >= 0x20) {
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\b') {
            out += "\\b";
        } else if (c == '\f') {
            out += "\\f";
        } else {
            out += "\\u00";
            out += "0123456789abcdef"[u >> 4];
            out += "0123456789abcdef"[u & 15];
        }
    }
    out += '"';
}

void writeValue(QByteArray& out, const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        break;
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // JSON has no notation for infinity or NaN.
        if (!std::isfinite(number))
            out += "null";
        else if (number == std::trunc(number) && std::fabs(number) < 9007199254740992.0) {
            // Whole numbers below the limit have at most 16 digits and a sign, which fits the
            // buffer, and they are written without exponent or fraction: 12.0 becomes 12.
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, qint64(number)).ptr;
            out.append(digits, end - digits);
        } else
            out += QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
        break;
    }
    case QJsonValue::String:
        writeString(out, value.toString());
        break;
    case QJsonValue::Array: {
        out += '[';
        bool first = true;
        for (const QJsonValue& item : value.toArray()) {
            if (!first) out += ',';
            first = false;
            writeValue(out, item);
        }
        out += ']';
        break;
    }
    case QJsonValue::Object: {
        out += '{';
        const QJsonObject object = value.toObject();
        bool first = true;
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!first) out += ',';
            first = false;
            writeString(out, it.key());
            out += ':';
            writeValue(out, it.value());
        }
        out += '}';
        break;
    }
    default:
        out += "null";
    }
}

} // namespace

// A direct writer: the list is saved after every capture, and Qt's general writer spends most of
// its time on the thousands of frame ids of long films.
QByteArray ProjectStoreJson::serialize(const QJsonArray& list) {
    QByteArray out;
    out.reserve(1024);
    writeValue(out, QJsonValue(list));
    return out;
}

// One more than the highest id, so gaps are not refilled: ids 3 and 7 give 8. An empty list gives
// 1, and a record without a usable id counts as 0.
int ProjectStoreJson::nextProjectId(const QJsonArray& list) {
    int next = 1;
    for (const QJsonValue& record : list)
        next = std::max(next, intOf(record.toObject().value("id")) + 1);
    return next;
}

int ProjectStoreJson::nextImageId(const QJsonArray& timeline) {
    int next = 1;
    for (const QJsonValue& id : timeline)
        next = std::max(next, intOf(id) + 1);
    return next;
}

// The id goes in behind the entry at position: 9 after position 0 of [4,5] gives [4,9,5]. A
// position that matches no entry, such as -1 or any in an empty timeline, returns the entries
// without the id.
QJsonArray ProjectStoreJson::insertAfter(const QJsonArray& timeline, int position, int id) {
    QJsonArray result;
    for (qsizetype i = 0; i < timeline.size(); ++i) {
        result.append(timeline.at(i));
        if (i == position) result.append(id);
    }
    return result;
}

// Drops every entry that reads as id, repeated ones included; the others keep their order and
// stored form.
QJsonArray ProjectStoreJson::without(const QJsonArray& timeline, int id) {
    QJsonArray result;
    for (const QJsonValue& entry : timeline)
        if (intOf(entry) != id) result.append(entry);
    return result;
}
