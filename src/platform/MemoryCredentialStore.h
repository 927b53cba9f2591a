#pragma once

#include "CredentialStore.h"

#include <QHash>

// Values kept in memory for the run only: the fallback when no system store answers, and the
// store of tests.
class MemoryCredentialStore : public CredentialStore {
public:
    QString read(const QString& key) override { return m_values.value(key); }
    bool write(const QString& key, const QString& value) override {
        m_values.insert(key, value);
        return true;
    }
    bool remove(const QString& key) override {
        m_values.remove(key);
        return true;
    }
    bool persistent() const override { return false; }

private:
    QHash<QString, QString> m_values;
};
