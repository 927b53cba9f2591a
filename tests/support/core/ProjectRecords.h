#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <initializer_list>
#include <vector>

// Project-list records as the store writes them, for tests that write or read projects.json.
namespace vidora::test {

inline QJsonArray ints(std::initializer_list<int> values) {
    QJsonArray array;
    for (int v : values)
        array.append(v);
    return array;
}

inline std::vector<int> toVector(const QJsonArray& array) {
    std::vector<int> values;
    for (const QJsonValue& v : array)
        values.push_back(v.toInt());
    return values;
}

inline QJsonObject record(int id, const QString& title, const QJsonArray& timeline, int fps = 12) {
    return {{"id", id}, {"fps", fps}, {"title", title}, {"bgtrackID", 0}, {"timeline", timeline}};
}

} // namespace vidora::test
