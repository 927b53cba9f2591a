#pragma once

#include "model/ModelHost.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

// The application around the model as a test sees it: the failures it reports and the console
// lines it writes (kept only while the console is on, as the studio's console does), with the
// studio's Danish texts.
class RecordingModelHost : public ModelHost {
public:
    explicit RecordingModelHost(const QString& textFile) {
        QFile file(textFile);
        if (file.open(QIODevice::ReadOnly)) m_texts = QJsonDocument::fromJson(file.readAll()).object();
    }
    void reportError(const QString& what, const QString& message) override {
        errors << what + ": " + message;
        lines << what + ": " + message;
    }
    void debugLine(const QStringList& parts) override {
        if (console) lines << parts.join(' ');
    }
    bool debugEnabled() const override { return console; }
    QString text(const QString& key) const override { return m_texts.value(key).toString(key); }

    // The console lines (failures and diagnostics) that contain text.
    int linesWith(const QString& text) const {
        int n = 0;
        for (const QString& line : lines)
            n += line.contains(text) ? 1 : 0;
        return n;
    }

    bool console = false;
    QStringList errors;
    QStringList lines;

private:
    QJsonObject m_texts;
};
