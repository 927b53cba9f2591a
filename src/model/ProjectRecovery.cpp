/*
 * Rebuilds a consistent project list from whatever the stored list and the project folders still
 * tell. salvage cuts readable records out of damaged text, and reconcile uses such records to
 * describe folders that the list does not name. reconcile first merges repeated ids, then appends
 * the unlisted folders and numbers the records without an id last, when all taken ids are known.
 * Ids pass through validId, where 0 means that there is none.
 */
#include "ProjectRecovery.h"

#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

// The index just past the string token that starts with the quote at i.
qsizetype skipString(const QByteArray& text, qsizetype i) {
    // The byte after a backslash is skipped, so an escaped quote does not end the string. An
    // unclosed string runs to the end of the text, which also ends the caller's loop.
    for (++i; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return i;
}

// The timeline of a recovered film: the frames on disk in the order the known record gives,
// then those it does not name by their numbers.
QJsonArray recoveredTimeline(const QJsonArray& known, const std::vector<int>& frames) {
    const std::set<int> present(frames.begin(), frames.end());
    std::set<int> taken;
    QJsonArray timeline;
    // A known order of [3, 1, 3, 9] with the frames 1, 2 and 3 on disk gives [3, 1] here; the loop
    // below then adds 2.
    for (const QJsonValue& entry : known) {
        const int id = ProjectRecovery::validId(entry);
        if (present.count(id) && taken.insert(id).second) timeline.append(id);
    }
    for (int id : frames)
        if (taken.insert(id).second) timeline.append(id);
    return timeline;
}

// The first record's timeline with the frames of a later record of the same id that it lacks.
QJsonObject merged(QJsonObject first, const QJsonObject& later) {
    QJsonArray timeline = first.value("timeline").toArray();
    std::set<int> taken;
    for (const QJsonValue& entry : timeline)
        taken.insert(ProjectRecovery::validId(entry));
    // [1, 2] joined with [2, 4] gives [1, 2, 4]. The later record's other fields, such as its
    // title, are dropped.
    for (const QJsonValue& entry : later.value("timeline").toArray()) {
        const int id = ProjectRecovery::validId(entry);
        if (id && taken.insert(id).second) timeline.append(id);
    }
    first["timeline"] = timeline;
    return first;
}

} // namespace

int ProjectRecovery::validId(const QJsonValue& value) {
    double number = 0;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        number = value.toString().toDouble(&ok);
        if (!ok) return 0;
    } else {
        return 0;
    }
    // Written as a negation so that NaN fails as well. The range is tested before the conversion,
    // which therefore cannot overflow; 2.5 gives 0.
    if (!(number >= 1 && number <= MAX_ID) || number != std::trunc(number)) return 0;
    return int(number);
}

int ProjectRecovery::numberInName(const QString& name, const QString& prefix, const QString& suffix) {
    if (!name.startsWith(prefix) || !name.endsWith(suffix)) return 0;
    const qsizetype length = name.size() - prefix.size() - suffix.size();
    // MAX_ID has seven digits, so a longer number is out of range anyway and toInt cannot
    // overflow.
    if (length < 1 || length > 7) return 0;
    const QStringView digits = QStringView(name).mid(prefix.size(), length);
    if (digits.front() == u'0') return 0;
    if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) return 0;
    const int number = digits.toInt();
    return number <= MAX_ID ? number : 0;
}

QJsonArray ProjectRecovery::salvage(const QByteArray& text) {
    // Records sit one level inside the list (either form); a bare record at the top is taken too.
    QJsonArray records;
    qsizetype depth = 0;
    // Where the object now open at depth 0 or 1 starts, or -1 when an array or nothing is open
    // there.
    qsizetype starts[2] = {-1, -1};
    for (qsizetype i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '"') {
            i = skipString(text, i);
            continue;
        }
        if (c == '{' || c == '[') {
            if (depth < 2) starts[depth] = c == '{' ? i : -1;
            ++depth;
        } else if (c == '}' || c == ']') {
            // A stray closing bracket must not take the depth below zero, as it indexes starts.
            depth = std::max<qsizetype>(depth - 1, 0);
            if (depth < 2 && c == '}' && starts[depth] >= 0) {
                // In [{"id":1},{"id":2 the first object closes at depth 1 and is parsed; the
                // second never closes and is not taken.
                const QJsonDocument doc =
                    QJsonDocument::fromJson(text.mid(starts[depth], i + 1 - starts[depth]));
                if (doc.isObject() && validId(doc.object().value("id"))) records.append(doc.object());
                starts[depth] = -1;
            }
        }
        ++i;
    }
    return records;
}

int ProjectRecovery::nextProjectId(const QJsonArray& list, const std::vector<int>& folderIds) {
    std::set<int> used(folderIds.begin(), folderIds.end());
    for (const QJsonValue& record : list)
        used.insert(validId(record.toObject().value("id")));
    // Records without a valid id put a 0 into the set, which is no taken id.
    used.erase(0);
    // Gaps are not filled: with 1, 2 and 7 taken the next id is 8.
    const int next = used.empty() ? 1 : *used.rbegin() + 1;
    if (next <= MAX_ID) return next;
    // Every id up to the limit cannot be taken: the lowest free one.
    int free = 1;
    while (used.count(free))
        ++free;
    return free;
}

ProjectRecovery::Result ProjectRecovery::reconcile(const QJsonArray& list, const QJsonArray& known,
                                                   const std::vector<Folder>& folders,
                                                   const Template& makeTemplate) {
    Result result;
    // Positions in result.list stay valid because entries are appended or replaced, never removed.
    std::map<int, qsizetype> positionOf;
    std::vector<qsizetype> unnumbered;
    for (const QJsonValue& value : list) {
        if (!value.isObject()) {
            result.changed = true; // not a film: nothing of it can be shown or stored
            continue;
        }
        const QJsonObject record = value.toObject();
        const int id = validId(record.value("id"));
        if (id == 0) {
            unnumbered.push_back(result.list.size());
            result.list.append(record);
            continue;
        }
        const auto first = positionOf.find(id);
        if (first != positionOf.end()) {
            result.list.replace(first->second, merged(result.list.at(first->second).toObject(), record));
            result.changed = true;
            continue;
        }
        positionOf[id] = result.list.size();
        result.list.append(record);
    }
    std::vector<Folder> sorted = folders;
    std::sort(sorted.begin(), sorted.end(), [](const Folder& a, const Folder& b) { return a.id < b.id; });
    std::vector<int> folderIds;
    for (const Folder& folder : sorted) {
        // An empty folder is not listed, but its id still counts as taken.
        folderIds.push_back(folder.id);
        if (!folder.holdsFiles || positionOf.count(folder.id)) continue;
        QJsonObject record = makeTemplate ? makeTemplate(folder.id) : QJsonObject{};
        for (const QJsonValue& value : known) {
            if (validId(value.toObject().value("id")) != folder.id) continue;
            record = value.toObject();
            break;
        }
        // The folder's number replaces the record's own id, which may have been stored as a
        // string.
        record["id"] = folder.id;
        record["timeline"] = recoveredTimeline(record.value("timeline").toArray(), folder.frames);
        positionOf[folder.id] = result.list.size();
        result.list.append(record);
        ++result.recovered;
        result.changed = true;
    }
    for (qsizetype position : unnumbered) {
        QJsonObject record = result.list.at(position).toObject();
        // Each new id must be in the list before the next is sought: after a highest id of 4, two
        // such records get 5 and 6.
        record["id"] = nextProjectId(result.list, folderIds);
        result.list.replace(position, record);
        result.changed = true;
    }
    return result;
}
