#pragma once

#include <QString>

// The shown texts of the settings' language, by key.
class Texts {
public:
    virtual ~Texts() = default;
    // The text of key, or "no: " and the key when the language file lacks it.
    virtual QString text(const QString& key) const = 0;
};
