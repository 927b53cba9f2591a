/*
 * Turns a list of frame ids and two sound ids into the compact JSON timeline, one image entry per
 * tick of the base rate.
 */
#include "OnlineTimeline.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace OnlineTimeline {

namespace {

QJsonArray sound(const char* type, int id) {
    if (id <= 0) return {};
    return QJsonArray{QJsonObject{{"type", type}, {"volume", 1}, {"node", QJsonObject()}, {"ID", id}}};
}

} // namespace

QByteArray build(const QJsonArray& imageIds, int fps, int recordingId, int trackId, int baseFps,
                 int maxFrames) {
    // Whole division: 12 / 5 gives 2, so such a film plays slightly fast; 12 / 24 gives 0, which
    // the outer max lifts to 1.
    const int repeat = std::max(1, baseFps / std::max(1, fps));
    QJsonArray images;
    for (const QJsonValue& id : imageIds)
        for (int i = 0; i < repeat && images.size() <= maxFrames; ++i)
            images.append(QJsonObject{{"thumb", QJsonObject()}, {"node", QJsonObject()}, {"ID", id}});
    const QJsonObject timeline{
        {"snd0", sound("usr_sound", recordingId)}, {"snd1", sound("sys_sound", trackId)}, {"img", images}};
    return QJsonDocument(timeline).toJson(QJsonDocument::Compact);
}

} // namespace OnlineTimeline
