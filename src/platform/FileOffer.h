#pragma once

#include <QByteArray>
#include <QString>

// Hands a file made by the application to the user, who chooses where it goes (a save dialog on
// the desktop). The answer comes later through the callback: the path written, "" when the user
// declined or the write failed.
class FileOffer {
public:
    virtual ~FileOffer() = default;
    virtual void offer(const QString& suggestedName, const QByteArray& bytes) = 0;
};
