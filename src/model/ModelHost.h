#pragma once

#include <QString>
#include <QStringList>

// What the model asks of the application around it: failures reported (to the console and the
// server's log), diagnostic lines for the debug console, and texts of the chosen language.
class ModelHost {
public:
    virtual ~ModelHost() = default;
    virtual void reportError(const QString& what, const QString& message) = 0;
    virtual void debugLine(const QStringList& parts) = 0;
    // Whether the console shows lines now; lines that take work to make are skipped when not.
    virtual bool debugEnabled() const = 0;
    virtual QString text(const QString& key) const = 0;
};
