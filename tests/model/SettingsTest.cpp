/*
 * Tests run Settings against a real settings.json in a fresh folder, with the time set by hand and
 * a credential store passed in. A test writes raw file bytes, builds a Settings through the
 * fixture, calls loadSettings, and then compares the getters, the bytes on disk and the collected
 * failure reports. Building a second Settings on the same folder and store stands for a restart.
 * The password is checked apart from the rest, because it has to end up in the credential store
 * and stay out of the file.
 */
#include "model/Settings.h"
#include "core/TestApp.h"
#include "doubles/FakeSystemInfo.h"
#include "doubles/ManualClock.h"
#include "model/FilesReadWrite.h"
#include "platform/KeychainCredentialStore.h"
#include "platform/MemoryCredentialStore.h"
#include "platform/StorageRoots.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <memory>

namespace {

class SettingsTest : public ::testing::Test {
protected:
    // The folder has to exist before FilesReadWrite is built on it, which is why files is a
    // pointer filled in here.
    void SetUp() override {
        vidora::test::ensureApp();
        dir = vidora::test::freshDir("settings");
        files = std::make_unique<FilesReadWrite>(StorageRoots::resolve(dir, dir + "/assets"), system);
    }
    // The report lambda holds this, so a Settings made here must not outlive the fixture.
    std::unique_ptr<Settings> make(CredentialStore& credentials) {
        return std::make_unique<Settings>(
            *files, credentials, clock,
            [this](const QString& what, const QString& msg) { reports << what + ": " + msg; });
    }
    // A failed ASSERT leaves just this helper, not the calling test. The bytes are flushed when f
    // closes at the end of the scope.
    void writeFile(const QByteArray& bytes) {
        QFile f(dir + "/settings.json");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // EXPECT is used because ASSERT needs a function returning void. A file that can't be parsed
    // gives an empty object.
    QJsonObject fileObject() {
        QFile f(dir + "/settings.json");
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    // A missing file and an empty one both come back as empty bytes.
    QByteArray fileBytes() {
        QFile f(dir + "/settings.json");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString dir;
    FakeSystemInfo system;
    // Epoch milliseconds, so the tests begin at second 1,700,000,000.
    ManualClock clock{1'700'000'000'000};
    MemoryCredentialStore store;
    std::unique_ptr<FilesReadWrite> files;
    QStringList reports;
};

} // namespace

TEST_F(SettingsTest, MissingEmptyOrBrokenFilesGiveTheDefaultsWritten) {
    // Compared byte for byte: compact JSON with the keys in sorted order, as QJsonObject keeps
    // them.
    const QByteArray defaults = R"({"email":"","id":0,"language":"da","login_exipres_date":0,"name":""})";
    struct Case {
        const char* name;
        QByteArray content; // "-" for no file
        bool reported;
    } cases[] = {{"missing", "-", false},
                 {"empty", "", false},
                 {"broken", "{\"language\":", true},
                 {"not an object", "[1,2]", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The round before left a file with the defaults, which would hide the missing-file case.
        QFile::remove(dir + "/settings.json");
        reports.clear();
        if (c.content != "-") writeFile(c.content);
        auto settings = make(store);
        settings->loadSettings();
        EXPECT_EQ(fileBytes(), defaults);
        EXPECT_EQ(settings->getLanguage(), "da");
        // A missing or empty file counts as a first start and is silent; content that can't be
        // used is reported once.
        EXPECT_EQ(reports.size(), c.reported ? 1 : 0);
    }
}

TEST_F(SettingsTest, AnUnreadableFileIsKeptBeforeTheDefaultsReplaceIt) {
    const QByteArray defaults = R"({"email":"","id":0,"language":"da","login_exipres_date":0,"name":""})";
    const QByteArray cases[] = {
        R"({"language":"da","id":42,"name":"Ida","email":"ida@example.org","login_exi)", "[1,2]",
        QByteArray("\xFF\xFE\0{\"id\":7}", 10)};
    QStringList kept;
    for (const QByteArray& content : cases) {
        SCOPED_TRACE(content.toStdString());
        writeFile(content);
        auto settings = make(store);
        settings->loadSettings(); // all in the same second
        EXPECT_EQ(fileBytes(), defaults);
        const QString aside = settings->setAsideFile();
        ASSERT_TRUE(aside.startsWith("settings-unreadable-")) << aside.toStdString();
        QFile copy(dir + "/" + aside);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), content);
        // The clock stands still between the rounds, so a name made from the time alone would
        // repeat and one copy would replace another.
        EXPECT_FALSE(kept.contains(aside));
        kept << aside;
    }
}

TEST_F(SettingsTest, LoginLastsThreeHoursToTheSecond) {
    auto settings = make(store);
    settings->loadSettings();
    settings->saveUserData(
        QJsonObject{{"ID", 42}, {"name", "Ida"}, {"email", "ida@example.org"}, {"password", "hemmelig"}});
    // 1,700,000,000 s plus 3 x 3,600 s is 1,700,010,800.
    EXPECT_EQ(settings->loginExpires(), 1'700'010'800);
    EXPECT_EQ(fileObject().value("login_exipres_date").toVariant().toLongLong(), 1'700'010'800);
    EXPECT_EQ(settings->getUserPswd(), "hemmelig");
    EXPECT_FALSE(fileBytes().contains("hemmelig"));

    // The expiry second itself still counts as logged in; the login is cleared one second later.
    clock.setEpochMs(1'700'010'800'000);
    settings->validateUserLogin();
    EXPECT_EQ(settings->getUserID(), 42);
    clock.setEpochMs(1'700'010'801'000);
    settings->validateUserLogin();
    EXPECT_EQ(settings->getUserID(), 0);
    EXPECT_EQ(settings->getUserName(), "");
    EXPECT_EQ(settings->getUserPswd(), "");
    EXPECT_EQ(settings->loginExpires(), 1'700'010'800); // clearing keeps the date
}

TEST_F(SettingsTest, NoUserIdClearsTheLoginEvenBeforeItsExpiry) {
    writeFile(
        R"({"language":"da","id":0,"name":"Bo","email":"bo@example.org","login_exipres_date":1800000000})");
    // A password is put in the store first, so that the empty one read below shows it was removed.
    store.write(Settings::PASSWORD_KEY, "gammel");
    auto settings = make(store);
    settings->loadSettings();
    settings->validateUserLogin();
    EXPECT_EQ(settings->getUserName(), "");
    EXPECT_EQ(fileObject().value("email").toString(), "");
    EXPECT_EQ(settings->getUserPswd(), "");
    // The expiry lies 100,000,000 s ahead of the clock, so the id of 0 alone causes the clearing,
    // and the date is left as it was.
    EXPECT_EQ(settings->loginExpires(), 1'800'000'000);
}

namespace {

// The fixture's make is protected, so the tests hand it in as a lambda. The same steps can then
// run against either kind of store.
void expectPasswordMovesIntoStore(SettingsTest* test, CredentialStore& target, const QString& dir,
                                  const std::function<std::unique_ptr<Settings>(CredentialStore&)>& make) {
    QFile f(dir + "/settings.json");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        R"({"language":"da","id":7,"name":"Ole","email":"ole@example.org","login_exipres_date":1700010000,"password":"kage123"})");
    // Closing flushes the old-style file before Settings reads it and lets f be opened again
    // below.
    f.close();
    auto settings = make(target);
    settings->loadSettings();
    EXPECT_EQ(settings->getUserPswd(), "kage123");
    EXPECT_EQ(settings->getUserID(), 7);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    // Loading must rewrite the file at once: both the member's name and its value have to be gone.
    EXPECT_FALSE(written.contains("password"));
    EXPECT_FALSE(written.contains("kage123"));
    // A restart still has the password.
    auto again = make(target);
    again->loadSettings();
    EXPECT_EQ(again->getUserPswd(), "kage123");
    // Clearing the login empties the store too, so the keychain run doesn't leave this password
    // behind.
    again->clearLogin();
    EXPECT_EQ(target.read(Settings::PASSWORD_KEY), "");
    (void)test;
}

} // namespace

TEST_F(SettingsTest, AnOldPasswordMemberMovesIntoTheMemoryFallback) {
    expectPasswordMovesIntoStore(this, store, dir, [this](CredentialStore& s) { return make(s); });
}

TEST_F(SettingsTest, AnOldPasswordMemberMovesIntoTheSystemKeychain) {
    // Skipped unless the environment says a keyring is running, since this test talks to the real
    // one.
    if (qEnvironmentVariable("VIDORA_KEYRING_RIG") != "1") GTEST_SKIP() << "needs the D-Bus keyring rig";
    // The random part keeps runs from seeing each other's entries.
    KeychainCredentialStore keychain("VIDORA-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces));
    expectPasswordMovesIntoStore(this, keychain, dir, [this](CredentialStore& s) { return make(s); });
    EXPECT_TRUE(keychain.persistent());
}
