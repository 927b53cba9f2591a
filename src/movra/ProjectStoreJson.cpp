/*
 * Reads the stored project list from JSON text, writes it back, and computes ids and timeline
 * edits. parse first lets QJsonDocument judge the text; for an object it then has memberOrder scan
 * the raw bytes for the order of the members, so there the scanners work on well-formed text. The
 * timeline edits return a new array, which the caller has to store.
 */
#include "ProjectStoreJson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>

namespace {

qsizetype skipSpace(const QByteArray& text, qsizetype i) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    return i;
}

// The index just past the string token that starts with the quote at i.
qsizetype skipString(const QByteArray& text, qsizetype i) {
    for (++i; i < text.size(); ++i) {
        // A backslash takes the next character with it, so an escaped quote does not end the
        // token.
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return i;
}

// The index of the ',' or '}' that ends the value starting at i.
qsizetype skipValue(const QByteArray& text, qsizetype i) {
    // Separators count only outside nested brackets: in {"a":[1,2]},"b" the comma at depth 2 is
    // passed over and the one at index 11, back at depth 0, is returned.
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

int intOf(const QJsonValue& value) {
    // Going through QVariant also accepts numeric strings: "7" gives 7, where QJsonValue::toInt
    // would give its default. Text that is no number gives 0.
    return value.toVariant().toInt();
}

} // namespace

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
        // A repeated name keeps its first place and is listed once, so parse does not add the
        // member twice.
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
    if (trimmed.isEmpty()) return result;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(trimmed, &error);
    if (error.error != QJsonParseError::NoError) {
        result.ok = false;
        // The offset counts from the first non-blank byte, because the trimmed text was decoded.
        result.error = error.errorString() + " at offset " + QString::number(error.offset);
        return result;
    }
    if (trimmed.startsWith('{') && doc.isObject()) {
        const QJsonObject object = doc.object();
        // QJsonObject keeps its keys sorted, which would put "10" before "2"; the scanned order
        // keeps the projects as the text lists them.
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

QByteArray ProjectStoreJson::serialize(const QJsonArray& list) {
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

int ProjectStoreJson::nextProjectId(const QJsonArray& list) {
    // Ids 3 and 7 give 8, and an empty list gives 1. Since just the present records count, the
    // highest id is given out again after its project is removed.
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

QJsonArray ProjectStoreJson::insertAfter(const QJsonArray& timeline, int position, int id) {
    QJsonArray result;
    for (qsizetype i = 0; i < timeline.size(); ++i) {
        result.append(timeline.at(i));
        // Position must name an existing entry: [4,5] with position 0 and id 9 becomes [4,9,5],
        // while position 2 or an empty timeline adds nothing.
        if (i == position) result.append(id);
    }
    return result;
}

QJsonArray ProjectStoreJson::without(const QJsonArray& timeline, int id) {
    QJsonArray result;
    for (const QJsonValue& entry : timeline)
        if (intOf(entry) != id) result.append(entry);
    return result;
}
