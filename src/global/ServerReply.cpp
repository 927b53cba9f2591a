/*
 * Turns a reply text into a ServerReply. decode parses the text and, if it is no JSON object,
 * reports it through debug when one is given and returns both flags false with an empty reply;
 * otherwise isTrue judges the success field.
 */
#include "ServerReply.h"

#include "DebugExtended.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

bool ServerReply::isTrue(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toDouble() != 0;
    case QJsonValue::String:
        // The text is not interpreted, so "0" and "false" count as true.
        return !value.toString().isEmpty();
    case QJsonValue::Array:
    case QJsonValue::Object:
        return true;
    default:
        return false; // null, undefined (absent)
    }
}

ServerReply ServerReply::decode(const QString& text, DebugExtended* debug, Report report,
                                std::source_location where) {
    ServerReply result;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        // A text such as [1] parses without an error yet is no object, so it needs a message of
        // its own.
        const QString message =
            parseError.error != QJsonParseError::NoError
                ? parseError.errorString()
                : (text.isEmpty() ? QStringLiteral("no reply") : QStringLiteral("not a JSON object"));
        // As a default argument, where names the place that called decode, not decode itself.
        const QString trace = QStringLiteral("at %1 (%2:%3)")
                                  .arg(QString::fromUtf8(where.function_name()),
                                       QFileInfo(QString::fromUtf8(where.file_name())).fileName())
                                  .arg(where.line());
        if (debug && report == Report::Error) debug->error(text, message, trace);
        if (debug && report == Report::ConsoleOnly) debug->set(text + "\n" + message + "\n" + trace);
        return result;
    }
    result.decoded = true;
    result.reply = document.object();
    // A missing key yields an undefined value, which isTrue reads as false.
    result.success = isTrue(result.reply.value(QStringLiteral("success")));
    return result;
}
