#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <vector>

// The pure rules that keep the project list and the project folders in step: a folder holds a
// film whether the list names it or not, so no id of a folder is handed out again, and a list
// that names it wrongly or not at all is mended from what the folders hold. No files, no display.
class ProjectRecovery {
public:
    // Ids of projects and frames stay below this, so that one more never overflows and a
    // folder name stays short.
    static constexpr int MAX_ID = 1'000'000;

    // What storage holds of one project folder.
    struct Folder {
        int id = 0;
        std::vector<int> frames; // image ids with both their frame and their thumbnail, ascending
        bool holdsFiles = false; // anything at all: frames, a recording, a mix
    };
    struct Result {
        QJsonArray list;
        int recovered = 0;    // folders the list did not name, now listed
        bool changed = false; // the list differs from the one given
    };
    using Template = std::function<QJsonObject(int id)>;

    // The id in a record's "id" or a timeline entry: a whole number from 1 to MAX_ID, else 0.
    static int validId(const QJsonValue& value);
    // N of a name prefix N suffix, N written as the store writes numbers (no sign, no leading
    // zero) and a valid id; 0 for any other name.
    static int numberInName(const QString& name, const QString& prefix, const QString& suffix);
    // The complete project records (objects with a valid "id") that can still be read in the
    // text of a damaged list, in file order. Reads each byte once, however deep the nesting.
    static QJsonArray salvage(const QByteArray& text);
    // The list made to agree with the folders: one record per id (a repeated id is one film,
    // its later records' frames added to the first), a record without a valid id renumbered
    // past every other id, and every folder that holds files and is not listed appended with
    // its frames (the order of the first record of its id in known, the rest by number) and
    // the title, rate and track of that record, or of the template.
    static Result reconcile(const QJsonArray& list, const QJsonArray& known,
                            const std::vector<Folder>& folders, const Template& makeTemplate);
    // One more than every valid listed id and every folder id: an id that names no film.
    static int nextProjectId(const QJsonArray& list, const std::vector<int>& folderIds);
};
