#pragma once

#include <QString>

// The device's protected store for secrets (the remembered password). Calls are synchronous.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // The value of key, "" when there is none.
    virtual QString read(const QString& key) = 0;
    // Stores value under key, replacing an earlier one; false when it could not be kept.
    virtual bool write(const QString& key, const QString& value) = 0;
    // Removes key; true also when there was none.
    virtual bool remove(const QString& key) = 0;
    // Whether stored values survive the end of the run.
    virtual bool persistent() const = 0;
};
