#pragma once

#include <QJsonObject>
#include <QString>

#include <source_location>

class DebugExtended;

// The one rule by which every screen reads a reply of the studio's server: a JSON object whose
// "success" is true unless it is absent, false, 0, null or the empty text. A text that is no
// JSON object (empty, an error page) is a failure, and goes to the console with the reader's
// error message and the place of the failure.
struct ServerReply {
    // How a text that cannot be read is reported: with error (console and log endpoint), or
    // with set (console only, one text of three lines), as the login form does.
    enum class Report { Error, ConsoleOnly };

    QJsonObject reply;
    bool success = false;
    bool decoded = false;

    static ServerReply decode(const QString& text, DebugExtended* debug, Report report = Report::Error,
                              std::source_location where = std::source_location::current());
    static bool isTrue(const QJsonValue& value);
};
