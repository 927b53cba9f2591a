/*
 * Checks reading, writing, deleting and addressing files under three roots, with real files in a
 * fresh folder. The fixture lays out storage, assets and one file outside both; a test then calls
 * the accessor with a root and a relative path, and often checks the result straight from disk
 * through the helpers, so a fault shared by reading and writing can't hide itself. Refused or
 * missing paths give fixed empty answers, while failures of the device are thrown as StorageError.
 * Free space comes from a fake, except in one test that asks the real system.
 */
#include "core/TestApp.h"
#include "doubles/FakeSystemInfo.h"

#include "model/FilesReadWrite.h"
#include "platform/StorageError.h"
#include "platform/SystemInfo.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// The marker tells a file that can't be opened from one that is empty, which would both give no
// bytes otherwise.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// QFile doesn't create parent folders, so they are made first. A failed assertion leaves this
// helper but not the test that called it.
void put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A root value outside the three (as a cast from a stored number could give).
constexpr StorageRoot NO_ROOT = static_cast<StorageRoot>(3);

// Hidden entries are included so that a leftover temporary file with a leading dot shows up too,
// and the order by name lets whole lists be compared.
QStringList entriesOf(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Storage, documents and a shipped application directory in one fresh folder, with a file
// beside them that no path may reach.
class FilesReadWriteTest : public ::testing::Test {
protected:
    FilesReadWriteTest()
        : base(vidora::test::freshDir("files")), storage(base + "/storage"), assets(base + "/assets"),
          roots(StorageRoots::resolve(storage, assets)), files(roots, systemInfo) {
        put(assets + "/json/text_da.json", "{\"wait_text\":\"Vent venligst...\"}");
        put(base + "/outside.txt", "outside");
        QDir().mkpath(storage);
    }

    // Members are initialised in this order, not in that of the constructor's list: the folders
    // come before the roots resolved from them, and the roots and the system info before the
    // accessor that takes both.
    QString base, storage, assets;
    StorageRoots roots;
    FakeSystemInfo systemInfo;
    FilesReadWrite files;
};

using FRW = FilesReadWrite;

} // namespace

TEST_F(FilesReadWriteTest, TextRoundTripsAsUtf8WithoutByteOrderMark) {
    // The Danish letters take two bytes each in UTF-8, and \\n is a backslash and an n, which must
    // not turn into a line break.
    const QString text = QStringLiteral("{\"title\":\"Æblet på øen\",\"n\":\"a\\nb\"}");
    files.writeTextFile(FRW::APP_STORAGE, "settings.json", text);
    // toUtf8 adds no mark, so three extra bytes at the start of the file would fail here.
    EXPECT_EQ(contentOf(storage + "/settings.json"), text.toUtf8());
    EXPECT_EQ(files.readTextFile(FRW::APP_STORAGE, "settings.json"), text);

    // A shorter text replaces the file whole.
    files.writeTextFile(FRW::APP_STORAGE, "settings.json", "{}");
    EXPECT_EQ(files.readTextFile(FRW::APP_STORAGE, "settings.json"), "{}");
    EXPECT_EQ(entriesOf(storage), QStringList{"settings.json"}) << "no temporary file stays behind";

    // A byte-order mark written by another editor is not part of the text.
    put(storage + "/bom.json", "\xEF\xBB\xBF{\"a\":1}");
    EXPECT_EQ(files.readTextFile(FRW::APP_STORAGE, "bom.json"), "{\"a\":1}");

    EXPECT_EQ(files.readTextFile(FRW::APP_DIRECTORY, "json/text_da.json"),
              "{\"wait_text\":\"Vent venligst...\"}");
}

TEST_F(FilesReadWriteTest, BinaryFilesCreateTheirFoldersAndKeepEveryByte) {
    // The length is given because the array would otherwise end at the first zero byte, after four
    // of the eleven. With the 70,000 zeros and the two closing bytes the file has 70,013.
    QByteArray jpeg("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11);
    jpeg.append(QByteArray(70'000, '\x00'));
    jpeg.append("\xFF\xD9");
    files.writeBinFile(FRW::APP_STORAGE, "project7/thmb1.jpg", jpeg);
    EXPECT_TRUE(QFileInfo(storage + "/project7").isDir());
    EXPECT_EQ(files.readBinFile(FRW::APP_STORAGE, "project7/thmb1.jpg"), jpeg);

    // Here project7 exists already and just the folder below it has to be made.
    files.writeBinFile(FRW::APP_STORAGE, "project7/deeper/img1.jpg", "x");
    EXPECT_EQ(contentOf(storage + "/project7/deeper/img1.jpg"), "x");
}

TEST_F(FilesReadWriteTest, EmptyAndMissingFilesHaveTheirFixedAnswers) {
    put(storage + "/empty.wav", "");
    EXPECT_EQ(files.readTextFile(FRW::APP_STORAGE, "empty.wav"), "");
    // The optional keeps two answers apart that the text reader gives as one: no value for nothing
    // to read, and a value of no bytes for an empty file.
    const std::optional<QByteArray> empty = files.readBinFile(FRW::APP_STORAGE, "empty.wav");
    ASSERT_TRUE(empty.has_value()) << "an empty file is an empty buffer, not null";
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_TRUE(files.getFileExists(FRW::APP_STORAGE, "empty.wav"));

    // A folder is no file to read.
    QDir().mkpath(storage + "/project2");
    EXPECT_EQ(files.readTextFile(FRW::APP_STORAGE, "project2"), "");
    EXPECT_FALSE(files.readBinFile(FRW::APP_STORAGE, "project2").has_value());
    // A folder counts as existing although neither reader gets anything from it, so a true answer
    // here doesn't promise readable content.
    EXPECT_TRUE(files.getFileExists(FRW::APP_STORAGE, "project2"));
}

// Every combination that names no file: missing files, a root that names no directory, and
// paths that would leave their root. Reads give the fixed answers; deletes change nothing, and
// so do writes where the root names no directory or the path leaves it.
TEST_F(FilesReadWriteTest, NothingOutsideARootIsReachable) {
    struct Case {
        StorageRoot root;
        QString path;
        bool writable; // a valid place for a new file
    };
    // This file lies in storage alone. The cases that ask for the same name under the documents
    // root or under no root would find it if they fell back to storage.
    put(storage + "/projects.json", "[]");
    // A path that climbs is refused even where it would end inside its root:
    // project1/../projects.json leads back to a file that exists, yet must read as nothing.
    const std::vector<Case> cases = {
        {FRW::APP_STORAGE, "missing.json", true},
        {FRW::APP_STORAGE, "project9/img1.jpg", true},
        {FRW::APP_DOCUMENTS, "projects.json", true},
        {NO_ROOT, "projects.json", false},
        {FRW::APP_STORAGE, "../outside.txt", false},
        {FRW::APP_STORAGE, "project1/../../outside.txt", false},
        {FRW::APP_STORAGE, "project1/../projects.json", false},
        {FRW::APP_STORAGE, base + "/outside.txt", false},
        {FRW::APP_STORAGE, "", false},
        {FRW::APP_STORAGE, ".", false},
        {FRW::APP_STORAGE, "./", false},
        {FRW::APP_STORAGE, "..", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(QString::number(int(c.root)) + " | " + c.path));
        EXPECT_EQ(files.readTextFile(c.root, c.path), "");
        EXPECT_FALSE(files.readBinFile(c.root, c.path).has_value());
        EXPECT_FALSE(files.getFileExists(c.root, c.path));
        EXPECT_EQ(files.getFileURL(c.root, c.path), "");
        EXPECT_EQ(files.getFileNativePath(c.root, c.path), "");
        // Deletes run for the writable cases as well, since a missing target must be passed over
        // without an exception.
        files.delFile(c.root, c.path);
        files.delDirectory(c.root, c.path);
        // A write to a writable case would succeed and create a file, which would spoil the
        // listings compared after the loop.
        if (!c.writable) {
            files.writeTextFile(c.root, c.path, "changed");
            files.writeBinFile(c.root, c.path, "changed");
        }
    }
    // The answers above could be right while a delete or write still did harm, so the disk is
    // compared last: both contents, and both listings for anything added or lost.
    EXPECT_EQ(contentOf(base + "/outside.txt"), "outside");
    EXPECT_EQ(contentOf(storage + "/projects.json"), "[]");
    EXPECT_EQ(entriesOf(base), (QStringList{"assets", "outside.txt", "storage"}));
    EXPECT_EQ(entriesOf(storage), QStringList{"projects.json"});
    EXPECT_EQ(systemInfo.lastDiskSpacePath(), "");
}

TEST_F(FilesReadWriteTest, DeletesFilesAndWholeFolders) {
    files.writeBinFile(FRW::APP_STORAGE, "project7/img1.jpg", "1");
    files.writeBinFile(FRW::APP_STORAGE, "project7/thmb1.jpg", "2");
    files.writeBinFile(FRW::APP_STORAGE, "project7/audiorecording.wav", "3");
    files.writeBinFile(FRW::APP_STORAGE, "project8/img1.jpg", "keep");

    files.delFile(FRW::APP_STORAGE, "project7/img1.jpg");
    EXPECT_FALSE(files.getFileExists(FRW::APP_STORAGE, "project7/img1.jpg"));
    files.delFile(FRW::APP_STORAGE, "project7/img1.jpg"); // again: nothing happens
    // The thumbnail checked next shows that the folder kept its content.
    files.delFile(FRW::APP_STORAGE, "project7");          // a folder is no file
    EXPECT_TRUE(files.getFileExists(FRW::APP_STORAGE, "project7/thmb1.jpg"));

    // The closing slash is accepted here, while the link test below names its folders without one.
    files.delDirectory(FRW::APP_STORAGE, "project7/");
    EXPECT_FALSE(files.getFileExists(FRW::APP_STORAGE, "project7"));
    files.delDirectory(FRW::APP_STORAGE, "project7/");         // again: nothing happens
    files.delDirectory(FRW::APP_STORAGE, "project8/img1.jpg"); // a file is no folder
    EXPECT_EQ(entriesOf(storage), QStringList{"project8"});
    EXPECT_EQ(contentOf(storage + "/project8/img1.jpg"), "keep");
}

// Two places for a link are covered: inside the deleted folder, and as the deleted folder itself.
// In both the link must go and the folder it points to must keep its file.
TEST_F(FilesReadWriteTest, DeletingAFolderLeavesTheTargetsOfItsLinksAlone) {
    QDir().mkpath(base + "/elsewhere");
    put(base + "/elsewhere/precious.txt", "precious");
    files.writeBinFile(FRW::APP_STORAGE, "project3/img1.jpg", "1");
    // QFile::link takes the target first and the new link second.
    ASSERT_TRUE(QFile::link(base + "/elsewhere", storage + "/project3/link"));
    ASSERT_TRUE(QFile::link(base + "/elsewhere", storage + "/project4"));

    files.delDirectory(FRW::APP_STORAGE, "project3");
    files.delDirectory(FRW::APP_STORAGE, "project4");
    EXPECT_EQ(entriesOf(storage), QStringList{});
    EXPECT_EQ(contentOf(base + "/elsewhere/precious.txt"), "precious");
}

TEST_F(FilesReadWriteTest, AddressesOfExistingFiles) {
    // The space and the æ have to be percent-encoded in the URL but stay as they are in the native
    // path.
    files.writeBinFile(FRW::APP_STORAGE, "project3/img 12 æ.jpg", "x");
    const QString url = files.getFileURL(FRW::APP_STORAGE, "project3/img 12 æ.jpg");
    EXPECT_TRUE(url.startsWith("file:///")) << qPrintable(url);
    // Decoding the URL must lead back to the exact path, so an encoding done twice or left out
    // fails here.
    EXPECT_EQ(QUrl(url).toLocalFile(), storage + "/project3/img 12 æ.jpg");
    EXPECT_EQ(files.getFileNativePath(FRW::APP_STORAGE, "project3/img 12 æ.jpg"),
              QDir::toNativeSeparators(storage + "/project3/img 12 æ.jpg"));
    EXPECT_EQ(files.getFileURL(FRW::APP_DIRECTORY, "json/text_da.json"),
              QUrl::fromLocalFile(assets + "/json/text_da.json").toString(QUrl::FullyEncoded));
}

TEST_F(FilesReadWriteTest, DocumentsRootIsTheDocumentsFolder) {
    files.writeTextFile(FRW::APP_DOCUMENTS, "film/notes.txt", "noter");
    EXPECT_EQ(contentOf(storage + "/documents/film/notes.txt"), "noter");
    EXPECT_EQ(files.readTextFile(FRW::APP_DOCUMENTS, "film/notes.txt"), "noter");
    // The documents folder lies inside storage, so the file can be reached from there as
    // documents/film/notes.txt, but not by its path within the documents root.
    EXPECT_FALSE(files.getFileExists(FRW::APP_STORAGE, "film/notes.txt"));
}

TEST_F(FilesReadWriteTest, FreeDiskSpaceOfEachRootIsSixtyFourBit) {
    struct Case {
        StorageRoot root;
        qint64 reported;
        QString asked;
        qint64 expected;
    };
    // 4,294,967,296 is 2 to the power of 32 and would become 0 in 32 bits. With no valid root the
    // answer is 0 and no path is asked for, although the fake has a figure ready.
    const std::vector<Case> cases = {
        {FRW::APP_STORAGE, 100'000'000, roots.appStorage, 100'000'000},
        {FRW::APP_STORAGE, 99'999'999, roots.appStorage, 99'999'999},
        {FRW::APP_STORAGE, 4'294'967'296, roots.appStorage, 4'294'967'296},
        {FRW::APP_STORAGE, 12'000'000'000'000, roots.appStorage, 12'000'000'000'000},
        {FRW::APP_DOCUMENTS, 7'000'000'000, roots.appDocuments, 7'000'000'000},
        {FRW::APP_DIRECTORY, 5'000'000'000, roots.appDirectory, 5'000'000'000},
        {NO_ROOT, 5'000'000'000, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.root));
        // A new fake for each case keeps the path recorded by the case before from passing for
        // this one's.
        FakeSystemInfo info;
        info.setFreeDiskSpace(c.reported);
        const FilesReadWrite accessor(roots, info);
        EXPECT_EQ(accessor.getFreeDiskSpace(c.root), c.expected);
        EXPECT_EQ(info.lastDiskSpacePath(), c.asked);
    }
}

TEST_F(FilesReadWriteTest, RealFreeDiskSpaceOfAFreshStorage) {
    // The real figure depends on the machine, so the test can ask for no more than a positive one.
    QtSystemInfo info;
    const StorageRoots fresh = StorageRoots::resolve(base + "/not-created-yet", assets);
    const FilesReadWrite accessor(fresh, info);
    // The storage folder comes into being with its first file; its volume has room already.
    EXPECT_GT(accessor.getFreeDiskSpace(FRW::APP_STORAGE), 0);
}

TEST_F(FilesReadWriteTest, DeviceFailuresReachTheCaller) {
    put(storage + "/projects.json", "[{\"id\":1}]");

    // The shipped application directory is read only.
    EXPECT_THROW(files.writeTextFile(FRW::APP_DIRECTORY, "json/text_da.json", "{}"), StorageError);
    EXPECT_THROW(files.delFile(FRW::APP_DIRECTORY, "json/text_da.json"), StorageError);
    EXPECT_THROW(files.delDirectory(FRW::APP_DIRECTORY, "json"), StorageError);
    // Unlike the deletes above, these have no target, and a missing target is no failure even
    // under a read-only root.
    files.delFile(FRW::APP_DIRECTORY, "json/missing.json"); // nothing there: nothing happens
    files.delDirectory(FRW::APP_DIRECTORY, "video");
    EXPECT_EQ(contentOf(assets + "/json/text_da.json"), "{\"wait_text\":\"Vent venligst...\"}");

    // A folder of the path is a file.
    EXPECT_THROW(files.writeBinFile(FRW::APP_STORAGE, "projects.json/img1.jpg", "x"), StorageError);
    // The target is a folder.
    QDir().mkpath(storage + "/project5");
    EXPECT_THROW(files.writeTextFile(FRW::APP_STORAGE, "project5", "x"), StorageError);

    // The disk fills up half way through a write: the old file stays whole.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Writing past the size limit raises SIGXFSZ, which ends the process by default. Ignored, it
    // lets the write fail with an error that the accessor can report.
    auto* handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit cap = saved;
    // Just the soft limit is lowered. The hard one stays, because a process without privileges
    // could not raise it again afterwards.
    cap.rlim_cur = 16 * 1024;
    setrlimit(RLIMIT_FSIZE, &cap);
    bool thrown = false;
    try {
        // Each ø is two bytes, so the text needs 200,000 bytes against a limit of 16,384 and the
        // write breaks off part way.
        files.writeTextFile(FRW::APP_STORAGE, "projects.json", QString(100'000, u'ø'));
    } catch (const StorageError&) {
        thrown = true;
    }
    // The limit goes back before the handler, so the default action never meets the low limit. The
    // checks wait until both are restored, as the limit holds for any file the process writes.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, handler);
    EXPECT_TRUE(thrown);
    EXPECT_EQ(files.readTextFile(FRW::APP_STORAGE, "projects.json"), "[{\"id\":1}]");
    // The half-written text must leave no temporary file either; project5 is the folder made
    // above.
    EXPECT_EQ(entriesOf(storage), (QStringList{"project5", "projects.json"}));
}
