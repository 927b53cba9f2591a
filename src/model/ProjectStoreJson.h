#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <QStringList>

// The pure rules of the project list: reading projects.json in both of its forms, writing it,
// and the ids and timeline edits. No files, no display.
class ProjectStoreJson {
public:
    struct Parsed {
        QJsonArray list;
        bool ok = true; // false: the text is not a list in either form
        QString error;  // the decoder's message when not ok
    };

    // Empty text gives an empty list; text that starts with "{" is the older object form, whose
    // member values become the list in the order of the members; anything else is an array.
    static Parsed parse(const QByteArray& text);
    // The list as compact UTF-8 JSON (text outside ASCII unescaped).
    static QByteArray serialize(const QJsonArray& list);
    // The names of the top-level members of a valid JSON object text, in file order, each once.
    static QStringList memberOrder(const QByteArray& objectText);

    // One more than the highest project id, 1 for an empty list.
    static int nextProjectId(const QJsonArray& list);
    // One more than the highest image id of the timeline, 1 for an empty timeline.
    static int nextImageId(const QJsonArray& timeline);
    // A copy of timeline with id inserted right after the entry at position.
    static QJsonArray insertAfter(const QJsonArray& timeline, int position, int id);
    // A copy of timeline without the entries equal to id.
    static QJsonArray without(const QJsonArray& timeline, int id);
};
