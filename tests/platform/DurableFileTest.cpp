/*
 * Pins down the contract of DurableFile: write either replaces the whole file or throws
 * StorageError and leaves the old content, with no temporary file remaining. Each test gets a
 * folder from freshDir, prepares it with put, and afterwards compares contents through contentOf
 * and often the folder listing. Failures are provoked with real conditions of the operating
 * system: a file size limit, a missing parent, a folder as the target and a folder without write
 * permission.
 */
#include "core/TestApp.h"

#include "platform/DurableFile.h"
#include "platform/StorageError.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Returns a marker when the file cannot be opened, so that a missing file never compares equal to
// an empty one.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A failed ASSERT returns from this helper only; the calling test goes on.
void put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Caps the size of files this process may write, as a nearly full disk does: a write past the
// cap fails with EFBIG (the signal that would otherwise end the process is ignored).
class FileSizeCap {
public:
    explicit FileSizeCap(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // The signal is ignored before the limit drops, so no write can meet the cap while SIGXFSZ
        // would still end the process. The destructor undoes both in reverse order.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit cap = m_saved;
        // Only the soft limit is lowered. The hard limit stays, because an ordinary process could
        // not raise it again afterwards.
        cap.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &cap);
    }
    ~FileSizeCap() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

} // namespace

TEST(DurableFile, CreatesAndReplacesWithoutLeavingTemporaryFiles) {
    const QString dir = vidora::test::freshDir("durable");
    const QString path = dir + "/projects.json";

    DurableFile::write(path, "[{\"id\":1,\"timeline\":[1,2,3]}]");
    EXPECT_EQ(contentOf(path), "[{\"id\":1,\"timeline\":[1,2,3]}]");

    // A shorter replacement leaves nothing of the longer file behind.
    DurableFile::write(path, "[]");
    EXPECT_EQ(contentOf(path), "[]");

    // Empty content must still leave a file of zero bytes, not remove it.
    DurableFile::write(path, QByteArray());
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(contentOf(path), QByteArray());

    // Hidden entries are listed too, so a leftover temporary file with a leading dot would show
    // up.
    const QStringList entries = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(entries, QStringList{"projects.json"});
}

TEST(DurableFile, WriteThatFailsHalfWayKeepsTheOldFile) {
    const QString dir = vidora::test::freshDir("halfway");
    const QString path = dir + "/audiomixed.wav";
    const QByteArray old(1000, 'o');
    put(path, old);

    const QByteArray big(256 * 1024, 'n');
    std::string message;
    {
        // With 256 KiB to write and a cap of 64 KiB, the write starts but cannot finish. The limit
        // holds for the whole process, so it is lifted at the end of this block, before the checks
        // and the second write.
        FileSizeCap cap(64 * 1024);
        try {
            DurableFile::write(path, big);
        } catch (const StorageError& error) {
            // If nothing is thrown, message stays empty and both searches below fail.
            message = error.what();
        }
    }
    EXPECT_NE(message.find("audiomixed.wav"), std::string::npos) << message;
    EXPECT_NE(message.find("File too large"), std::string::npos) << message;
    EXPECT_EQ(contentOf(path), old);
    const QStringList entries = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(entries, QStringList{"audiomixed.wav"}) << "the temporary file must be removed";

    // The same write succeeds once there is room again.
    DurableFile::write(path, big);
    EXPECT_EQ(contentOf(path), big);
}

TEST(DurableFile, FailuresThrowStorageErrorAndChangeNothing) {
    const QString dir = vidora::test::freshDir("failures");
    put(dir + "/plain", "a file, not a folder");

    // A folder that does not exist, and a "folder" that is a file.
    EXPECT_THROW(DurableFile::write(dir + "/missing/settings.json", "{}"), StorageError);
    EXPECT_THROW(DurableFile::write(dir + "/plain/settings.json", "{}"), StorageError);
    // The target is a folder: the rename fails and the temporary file goes.
    QDir(dir).mkdir("project3");
    EXPECT_THROW(DurableFile::write(dir + "/project3", "{}"), StorageError);

    const QStringList entries = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(entries, (QStringList{"plain", "project3"}));
    EXPECT_EQ(contentOf(dir + "/plain"), "a file, not a folder");
}

TEST(DurableFile, ReadOnlyFolderRefusesTheWrite) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    const QString dir = vidora::test::freshDir("readonly");
    put(dir + "/settings.json", "{\"language\":\"da\"}");
    // Replacing a file needs a new entry in the folder, so the write must fail even though
    // settings.json itself may be written.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_THROW(DurableFile::write(dir + "/settings.json", "{}"), StorageError);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(contentOf(dir + "/settings.json"), "{\"language\":\"da\"}");
}

TEST(DurableFile, CreateFoldersMakesEveryMissingLevel) {
    const QString dir = vidora::test::freshDir("folders");
    DurableFile::createFolders(dir + "/project7/sub/deeper");
    EXPECT_TRUE(QFileInfo(dir + "/project7/sub/deeper").isDir());
    DurableFile::createFolders(dir + "/project7"); // existing: nothing to do
    EXPECT_TRUE(QFileInfo(dir + "/project7").isDir());

    put(dir + "/file", "x");
    // A plain file already has this name, which must not pass for an existing folder.
    EXPECT_THROW(DurableFile::createFolders(dir + "/file"), StorageError);
    EXPECT_THROW(DurableFile::createFolders(dir + "/file/below"), StorageError);
}
