#pragma once

#include <QString>
#include <QVariantMap>

// The load queue's notification: DONE each time it has run dry.
struct MovraUtilLoadEvent {
    static inline const QString DONE = QStringLiteral("DONE");

    QString type;
    QVariantMap params; // left empty by the queue
};
