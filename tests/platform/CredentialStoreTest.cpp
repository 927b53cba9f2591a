#include "core/TestApp.h"

#include "platform/KeychainCredentialStore.h"
#include "platform/MemoryCredentialStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QProcess>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

struct LoggedMessage {
    QString category;
    QString text;
};

std::vector<LoggedMessage>& logged() {
    static std::vector<LoggedMessage> messages;
    return messages;
}

void recordMessage(QtMsgType, const QMessageLogContext& context, const QString& text) {
    logged().push_back({QString::fromLatin1(context.category), text});
}

// Records every Qt log message while it lives.
class LogCapture {
public:
    LogCapture() : m_previous(qInstallMessageHandler(recordMessage)) { logged().clear(); }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    int count(const QString& category) const {
        return int(std::count_if(logged().begin(), logged().end(),
                                 [&](const LoggedMessage& m) { return m.category == category; }));
    }
    bool anyContains(const QString& text) const {
        return std::any_of(logged().begin(), logged().end(),
                           [&](const LoggedMessage& m) { return m.text.contains(text); });
    }

private:
    QtMessageHandler m_previous;
};

const QString testService = QStringLiteral("VIDORA-tests");

} // namespace

TEST(MemoryCredentialStore, KeepsValuesForTheRunOnly) {
    MemoryCredentialStore store;
    EXPECT_FALSE(store.persistent());
    EXPECT_EQ(store.read("password"), "");
    EXPECT_TRUE(store.write("password", "hemmelig"));
    EXPECT_TRUE(store.write("password", "æøå-2"));
    EXPECT_EQ(store.read("password"), "æøå-2");
    EXPECT_TRUE(store.remove("password"));
    EXPECT_TRUE(store.remove("password"));
    EXPECT_EQ(store.read("password"), "");
}

// Runs against the real Secret Service of the credential rig (scripts/test.sh).
TEST(KeychainCredentialStore, StoresInTheSystemKeyring) {
    if (qEnvironmentVariable("VIDORA_KEYRING_RIG") != QLatin1String("1"))
        GTEST_SKIP() << "needs the credential rig (VIDORA_KEYRING_RIG=1 under dbus-run-session)";
    vidora::test::ensureApp();
    LogCapture log;
    const QString key = QStringLiteral("password-") + QUuid::createUuid().toString(QUuid::Id128);
    const QString secret = QStringLiteral("kode æøå & 'x'");

    KeychainCredentialStore store(testService);
    EXPECT_EQ(store.read(key), "");
    EXPECT_TRUE(store.write(key, secret));
    EXPECT_TRUE(store.persistent());
    EXPECT_EQ(store.read(key), secret);

    // Another store (a later run) finds it in the keyring.
    KeychainCredentialStore later(testService);
    EXPECT_EQ(later.read(key), secret);
    EXPECT_TRUE(later.write(key, "ny kode"));
    EXPECT_EQ(store.read(key), "ny kode");

    EXPECT_TRUE(store.remove(key));
    EXPECT_EQ(later.read(key), "");
    EXPECT_TRUE(store.remove(key)) << "removing a missing entry is no failure";
    EXPECT_TRUE(store.persistent());
    EXPECT_TRUE(later.persistent());
    EXPECT_EQ(log.count("vidora.credentials"), 0);
    EXPECT_FALSE(log.anyContains("kode"));
}

// The session bus is chosen once per process, so each check of a store that does not answer
// runs in a child process of this test program, which sets its own bus address first.
// Returns true in the child; in the parent it runs the child and returns false.
namespace {

bool inChildWithBus(const char* test, const QString& mode) {
    if (qEnvironmentVariable("VIDORA_TEST_BUS") == mode) return true;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VIDORA_TEST_BUS", mode);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=KeychainCredentialStore.") + test});
    EXPECT_TRUE(child.waitForFinished(120'000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << qPrintable(output);
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << qPrintable(output);
    return false;
}

// Writes, reads and removes through a store that has no system store behind it.
void expectMemoryFallback(KeychainCredentialStore& store) {
    LogCapture log;
    const QString secret = QStringLiteral("hemmelig-kode");
    EXPECT_EQ(store.read("password"), "");
    EXPECT_FALSE(store.persistent());
    EXPECT_TRUE(store.write("password", secret));
    EXPECT_EQ(store.read("password"), secret);
    EXPECT_TRUE(store.remove("password"));
    EXPECT_EQ(store.read("password"), "");

    EXPECT_EQ(log.count("vidora.credentials"), 1) << "the switch is announced once";
    EXPECT_FALSE(log.anyContains(secret)) << "the secret is never logged";
}

} // namespace

TEST(KeychainCredentialStore, FallsBackToMemoryWithoutDBus) {
    vidora::test::ensureApp();
    if (!inChildWithBus("FallsBackToMemoryWithoutDBus", "missing")) return;
    const QString missing = vidora::test::freshDir("nobus") + "/missing/bus";
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + missing).toLocal8Bit());
    KeychainCredentialStore store(testService);
    expectMemoryFallback(store);
}

// A bus that takes the connection but never answers: the bounded wait ends it.
TEST(KeychainCredentialStore, FallsBackToMemoryWhenTheBusIsSilent) {
    vidora::test::ensureApp();
    if (!inChildWithBus("FallsBackToMemoryWhenTheBusIsSilent", "silent")) return;
    QLocalServer silent;
    const QString socket = vidora::test::freshDir("silentbus") + "/bus";
    ASSERT_TRUE(silent.listen(socket));
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket).toLocal8Bit());
    KeychainCredentialStore store(testService, 300);
    expectMemoryFallback(store);
}
