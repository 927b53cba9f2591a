#pragma once

#include "CredentialStore.h"
#include "MemoryCredentialStore.h"

#include <QString>

namespace QKeychain {
class Job;
}

// The system's secret store through QtKeychain (Secret Service on Linux, Keychain/Keystore on
// devices), under one service name. Each job is waited for in a bounded local event loop that
// leaves user input queued. When the store does not answer (no backend, no D-Bus, an error, no
// answer within the bound) the store switches for the rest of the run to memory and warns once;
// the secret is never written anywhere else and never logged.
class KeychainCredentialStore : public CredentialStore {
public:
    explicit KeychainCredentialStore(const QString& service = QStringLiteral("VIDORA"), int timeoutMs = 5000);

    QString read(const QString& key) override;
    bool write(const QString& key, const QString& value) override;
    bool remove(const QString& key) override;
    // False once the store has switched to memory.
    bool persistent() const override { return !m_fallback; }

private:
    enum class Outcome { Done, NotFound, Unavailable };
    Outcome run(QKeychain::Job* job);
    void switchToMemory(const QString& reason);

    QString m_service;
    int m_timeoutMs;
    bool m_fallback = false;
    MemoryCredentialStore m_memory;
};
