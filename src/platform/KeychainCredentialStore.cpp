#include "KeychainCredentialStore.h"

#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>

#include <qt6keychain/keychain.h>

Q_LOGGING_CATEGORY(lcCredentials, "vidora.credentials")

KeychainCredentialStore::KeychainCredentialStore(const QString& service, int timeoutMs)
    : m_service(service), m_timeoutMs(timeoutMs) {}

QString KeychainCredentialStore::read(const QString& key) {
    if (m_fallback) return m_memory.read(key);
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    QString value;
    QObject::connect(job, &QKeychain::Job::finished, job, [&value](QKeychain::Job* finished) {
        if (finished->error() == QKeychain::NoError)
            value = static_cast<QKeychain::ReadPasswordJob*>(finished)->textData();
    });
    switch (run(job)) {
    case Outcome::Done:
        return value;
    case Outcome::NotFound:
        return {};
    case Outcome::Unavailable:
        break;
    }
    return m_memory.read(key);
}

bool KeychainCredentialStore::write(const QString& key, const QString& value) {
    if (m_fallback) return m_memory.write(key, value);
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(value);
    if (run(job) == Outcome::Done) return true;
    // The store has just switched to memory: keep the value there for the rest of the run.
    return m_memory.write(key, value);
}

bool KeychainCredentialStore::remove(const QString& key) {
    if (m_fallback) return m_memory.remove(key);
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    if (run(job) != Outcome::Unavailable) return true;
    return m_memory.remove(key);
}

KeychainCredentialStore::Outcome KeychainCredentialStore::run(QKeychain::Job* job) {
    // Never let QtKeychain fall back to a clear-text settings file.
    job->setInsecureFallback(false);
    job->setAutoDelete(true);

    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
        finished = true;
        error = done->error();
        errorText = done->errorString();
        loop.quit();
    });
    QTimer::singleShot(m_timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // The loop is bounded by the timer; user input stays queued so that no touch handler runs
    // in the middle of the caller's operation. A job that answers after the bound deletes
    // itself; its result is no longer wanted.
    if (!finished) loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (!finished) {
        switchToMemory(QStringLiteral("no answer within %1 ms").arg(m_timeoutMs));
        return Outcome::Unavailable;
    }
    if (error == QKeychain::NoError) return Outcome::Done;
    if (error == QKeychain::EntryNotFound) return Outcome::NotFound;
    switchToMemory(QStringLiteral("error %1: %2").arg(int(error)).arg(errorText));
    return Outcome::Unavailable;
}

void KeychainCredentialStore::switchToMemory(const QString& reason) {
    m_fallback = true;
    qCWarning(lcCredentials).noquote()
        << "The system credential store of" << m_service
        << "does not answer (" + reason + "); the remembered password is kept in memory for this run only.";
}
