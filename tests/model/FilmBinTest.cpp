// The recycle bin of the project store: a deleted film leaves the list and is kept beside the
// films for 30 days, comes back whole or goes for good, and a reader of projects.json alone (an
// older studio) still finds the other films in it. Checked by the store's answers and the files.
#include "ModelFixture.h"
#include "core/ProjectRecords.h"

#include "model/FilmBin.h"
#include "model/ProjectRecovery.h"
#include "model/ProjectStoreJson.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QSignalSpy>

#include <map>

using namespace vidora::test;

namespace {

constexpr QSize FRAME_SIZE{256, 144};
constexpr qint64 DAY = 24LL * 60 * 60 * 1000;
constexpr qint64 MIN_FREE = 100'000'000;

class FilmBinTest : public ModelFixture {
protected:
    // Films 1 "En" (frames 1, 2, a recording, 6 fps, track 3), 2 "To" (frame 1) and 3 "Tre" (none).
    void SetUp() override {
        ModelFixture::SetUp();
        QJsonObject first = record(1, "En", ints({2, 1}), 6);
        first["bgtrackID"] = 3;
        put("projects.json",
            QJsonDocument(QJsonArray{first, record(2, "To", ints({1})), record(3, "Tre", {})}).toJson());
        writeFrames(1, {1, 2}, FRAME_SIZE);
        put("project1/audiorecording.wav", QByteArray("RIFF recording of En"));
        writeFrames(2, {1}, FRAME_SIZE);
        start();
    }
    // Every file under folder by its path inside it, with its bytes.
    std::map<QString, QByteArray> filesIn(const QString& folder) const {
        std::map<QString, QByteArray> found;
        const QString root = dir + "/" + folder;
        for (QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            found[QDir(root).relativeFilePath(path)] =
                stored(folder + "/" + QDir(root).relativeFilePath(path));
        }
        return found;
    }
    std::vector<int> listedIds() const {
        std::vector<int> ids;
        for (const QJsonValue& value : store->getProjects())
            ids.push_back(value.toObject().value("id").toInt());
        return ids;
    }
    std::vector<QString> binTitles() const {
        std::vector<QString> titles;
        for (const FilmBin::Entry& entry : store->binnedFilms())
            titles.push_back(entry.record.value("title").toString());
        return titles;
    }
    QJsonArray storedBin() const { return QJsonDocument::fromJson(stored(FilmBin::LIST_FILE)).array(); }
    QString binFolder(int position) const {
        return FilmBin::FOLDER + "/" + store->binnedFilms().at(size_t(position)).folder;
    }
};

} // namespace

TEST_F(FilmBinTest, ADeletedFilmLeavesTheListAndComesBackWhole) {
    const QJsonObject before = store->getProjects().at(0).toObject();
    const std::map<QString, QByteArray> kept = filesIn("project1");
    ASSERT_EQ(kept.size(), 5u); // two frames, two thumbnails, the recording
    open(1);
    QSignalSpy closed(store.get(), &ProjectStore::projectClosed);
    store->deleteProject(1);
    // Off the list at once, and the open film is closed.
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(store->currentProjectIndex(), -1);
    EXPECT_EQ(listedIds(), (std::vector<int>{2, 3}));
    EXPECT_EQ(storedList().size(), 2);
    EXPECT_FALSE(QDir(dir + "/project1").exists());
    ASSERT_EQ(binTitles(), (std::vector<QString>{"En"}));
    EXPECT_EQ(filesIn(binFolder(0)), kept);
    EXPECT_EQ(store->binRemainingMs(0), 30 * DAY);

    // Kept across a restart, and brought back with everything it had.
    restart();
    start();
    ASSERT_EQ(binTitles(), (std::vector<QString>{"En"}));
    EXPECT_EQ(listedIds(), (std::vector<int>{2, 3}));
    EXPECT_EQ(store->restoreFilm(0), 1);
    EXPECT_TRUE(store->binnedFilms().empty());
    EXPECT_EQ(storedBin(), QJsonArray());
    EXPECT_EQ(listedIds(), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(storedList().at(2).toObject(), before);
    EXPECT_EQ(filesIn("project1"), kept);
    EXPECT_TRUE(QDir(dir + "/" + FilmBin::FOLDER).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    open(1);
    EXPECT_EQ(timing.FPS(), 6);
    EXPECT_EQ(store->currentBackgroundTrack(), 3);
    EXPECT_EQ(store->currentFilm().frames, (std::vector<int>{2, 1}));
}

TEST_F(FilmBinTest, AFilmWithoutFramesOrFolderIsKeptToo) {
    ASSERT_FALSE(QDir(dir + "/project3").exists());
    store->deleteProject(3);
    restart();
    start();
    ASSERT_EQ(binTitles(), (std::vector<QString>{"Tre"}));
    EXPECT_EQ(store->restoreFilm(0), 3);
    EXPECT_EQ(storedList().at(2).toObject(), record(3, "Tre", {}));
}

TEST_F(FilmBinTest, AFilmWhoseIdWasTakenMeanwhileComesBackUnderANewOne) {
    store->deleteProject(3);
    ASSERT_TRUE(store->deleteFilmForGood(0));
    store->deleteProject(2);
    // A new film may take the highest id again (as a studio that knows no bin would).
    EXPECT_EQ(store->createNewProject("Ny"), 2);
    const std::map<QString, QByteArray> kept = filesIn(binFolder(0));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(store->restoreFilm(0), 3);
    EXPECT_EQ(filesIn("project3"), kept);
    const QJsonObject back = storedList().last().toObject();
    EXPECT_EQ(back.value("title").toString(), "To");
    EXPECT_EQ(back.value("id").toInt(), 3);
    EXPECT_EQ(back.value("timeline").toArray(), ints({1}));
    EXPECT_EQ(storedList().at(1).toObject().value("title").toString(), "Ny");
    EXPECT_EQ(storedList().at(1).toObject().value("id").toInt(), 2);
}

TEST_F(FilmBinTest, DeletingForGoodRemovesTheFilesAndTheEntry) {
    store->deleteProject(1);
    store->deleteProject(2);
    const QString first = binFolder(0);
    ASSERT_TRUE(store->deleteFilmForGood(0));
    EXPECT_FALSE(QDir(dir + "/" + first).exists());
    EXPECT_EQ(binTitles(), (std::vector<QString>{"To"}));
    restart();
    start();
    EXPECT_EQ(binTitles(), (std::vector<QString>{"To"}));
    EXPECT_EQ(listedIds(), (std::vector<int>{3}));
    EXPECT_EQ(storedBin().size(), 1);
}

TEST_F(FilmBinTest, FilmsGoByThemselvesAfterThirtyDaysOnTheStudiosClock) {
    store->deleteProject(1);
    clock.setEpochMs(clock.epochMs() + 10 * DAY);
    store->deleteProject(2);
    // One millisecond before its time the first is still there, at its time it goes.
    clock.setEpochMs(clock.epochMs() + 20 * DAY - 1);
    EXPECT_EQ(store->binRemainingMs(0), 1);
    EXPECT_EQ(store->expireBin(), 0);
    clock.setEpochMs(clock.epochMs() + 1);
    const QString first = binFolder(0);
    EXPECT_EQ(store->expireBin(), 1);
    EXPECT_EQ(binTitles(), (std::vector<QString>{"To"}));
    EXPECT_FALSE(QDir(dir + "/" + first).exists());
    // At start-up too.
    clock.setEpochMs(clock.epochMs() + 10 * DAY);
    restart();
    start();
    EXPECT_TRUE(store->binnedFilms().empty());
    EXPECT_EQ(storedBin(), QJsonArray());
    EXPECT_EQ(listedIds(), (std::vector<int>{3}));
}

TEST_F(FilmBinTest, WhenSpaceRunsShortTheOldestGoFirst) {
    store->deleteProject(2); // oldest
    clock.setEpochMs(clock.epochMs() + DAY);
    store->deleteProject(1);
    clock.setEpochMs(clock.epochMs() + DAY);
    store->deleteProject(3); // newest, and empty
    const qint64 oldest = files->getFolderSize(FilesReadWrite::APP_STORAGE, binFolder(0));
    const qint64 next = files->getFolderSize(FilesReadWrite::APP_STORAGE, binFolder(1));
    ASSERT_GT(oldest, 0);
    struct Case {
        qint64 free;
        std::vector<QString> left;
    };
    const Case cases[] = {
        {MIN_FREE, {"To", "En", "Tre"}},                // enough: nothing goes
        {MIN_FREE - oldest, {"En", "Tre"}},             // the oldest makes room
        {MIN_FREE - oldest - 1, {"Tre"}},               // the next one too
        {MIN_FREE - oldest - next - 1'000'000'000, {}}, // all of them, and still short
    };
    // The cases in turn, each on a fresh copy of the same storage.
    const QString original = dir;
    for (const Case& c : cases) {
        const QString copy = freshDir("bincopy");
        for (QDirIterator it(original, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString path = it.next();
            const QString target = copy + "/" + QDir(original).relativeFilePath(path);
            if (it.fileInfo().isDir()) {
                QDir().mkpath(target);
            } else {
                QDir().mkpath(QFileInfo(target).absolutePath());
                QFile::copy(path, target);
            }
        }
        FilesReadWrite copyFiles(StorageRoots{copy, QStringLiteral(VIDORA_ASSETS_DIR), copy + "/documents"},
                                 system);
        ProjectStore copyStore(host, copyFiles, jpeg, clock, timing);
        copyStore.openProjects();
        ASSERT_EQ(copyStore.binnedFilms().size(), 3u);
        system.setFreeDiskSpace(c.free);
        copyStore.makeRoom(MIN_FREE);
        std::vector<QString> left;
        for (const FilmBin::Entry& entry : copyStore.binnedFilms())
            left.push_back(entry.record.value("title").toString());
        EXPECT_EQ(left, c.left) << c.free;
        EXPECT_EQ(QDir(copy + "/" + FilmBin::FOLDER).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
                  qsizetype(c.left.size()));
    }
}

TEST_F(FilmBinTest, AReaderOfTheListAloneStillReadsItAfterADelete) {
    const QJsonArray before = storedList();
    store->deleteProject(2);
    const QByteArray text = stored("projects.json");
    // The list's own reader, as a studio without the bin has it: the other films, as they were.
    const ProjectStoreJson::Parsed parsed = ProjectStoreJson::parse(text);
    ASSERT_TRUE(parsed.ok) << qPrintable(parsed.error);
    EXPECT_EQ(parsed.list, (QJsonArray{before.at(0), before.at(2)}));
    // Its folder scan finds no project folder the list does not name, so it lists nothing new.
    std::vector<ProjectRecovery::Folder> folders;
    for (const QString& name : QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        ProjectRecovery::Folder folder;
        folder.id = ProjectRecovery::numberInName(name, QStringLiteral("project"), {});
        if (folder.id) folders.push_back(folder);
    }
    const ProjectRecovery::Result mended =
        ProjectRecovery::reconcile(parsed.list, {}, folders, [](int id) { return record(id, "found", {}); });
    EXPECT_EQ(mended.recovered, 0);
    EXPECT_FALSE(mended.changed);
}

// What a kill between two steps of a delete, a restore or a delete for good leaves on disk, and
// where the film is once the studio starts again: in the list or in the bin, whole.
TEST_F(FilmBinTest, AStopBetweenTwoStepsLeavesTheFilmInTheListOrTheBin) {
    const QJsonObject two = store->getProjects().at(1).toObject();
    const QByteArray frame = stored("project2/img1.jpg");
    const QJsonObject entry{{"folder", "project2-1700000000000"}, {"deleted", 1.7e12}, {"project", two}};
    QJsonObject restoring = entry;
    restoring["restoreAs"] = 7;
    const QByteArray listWithout =
        QJsonDocument(QJsonArray{store->getProjects().at(0), store->getProjects().at(2)}).toJson();
    const QByteArray listWith = stored("projects.json");
    struct Case {
        const char* what;
        QByteArray list;
        QJsonArray bin;
        QString folderAt; // where project 2's folder is
        int listedAs;     // 0: in the bin
    };
    const Case cases[] = {
        {"delete: named by the bin, still listed", listWith, {entry}, "project2", 2},
        {"delete: off the list, folder not moved yet", listWithout, {entry}, "project2", 2},
        {"delete: done", listWithout, {entry}, "recyclebin/project2-1700000000000", 0},
        {"restore to 7: folder moved out, not listed yet", listWithout, {restoring}, "project7", 7},
        {"delete for good: off the bin, folder not deleted yet",
         listWithout,
         {},
         "recyclebin/project2-1700000000000",
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        put("projects.json", c.list);
        put(FilmBin::LIST_FILE, QJsonDocument(c.bin).toJson());
        writeFrames(1, {1, 2}, FRAME_SIZE);
        put(c.folderAt + "/img1.jpg", frame);
        put(c.folderAt + "/thmb1.jpg", frame);
        start();
        const int position = store->getProjectIndexByID(c.listedAs);
        if (c.listedAs > 0) {
            ASSERT_GE(position, 0);
            EXPECT_EQ(store->getProjects().at(position).toObject().value("title").toString(), "To");
            EXPECT_TRUE(store->binnedFilms().empty());
            EXPECT_TRUE(storedBin().isEmpty());
            EXPECT_EQ(storedList().size(), 3);
        } else if (c.listedAs == 0) {
            EXPECT_EQ(binTitles(), (std::vector<QString>{"To"}));
            EXPECT_EQ(listedIds(), (std::vector<int>{1, 3}));
            EXPECT_EQ(store->restoreFilm(0), 2);
            EXPECT_EQ(stored("project2/img1.jpg"), frame);
        } else {
            EXPECT_TRUE(store->binnedFilms().empty());
            EXPECT_FALSE(QDir(dir + "/" + c.folderAt).exists());
            EXPECT_EQ(listedIds(), (std::vector<int>{1, 3}));
        }
    }
}

TEST_F(FilmBinTest, AnUnreadableBinListIsKeptAsideAndItsFilmsStayInTheBin) {
    store->deleteProject(1);
    put(FilmBin::LIST_FILE, "[{\"folder\":");
    restart();
    start();
    ASSERT_EQ(store->binnedFilms().size(), 1u);
    EXPECT_EQ(store->binnedFilms().at(0).record.value("timeline").toArray(), ints({1, 2}));
    EXPECT_FALSE(host.errors.isEmpty());
    EXPECT_TRUE(QDir(dir).entryList({"recyclebin-unreadable-*.json"}, QDir::Files).size() == 1);
    EXPECT_GT(store->restoreFilm(0), 0);
    EXPECT_EQ(listedIds(), (std::vector<int>{2, 3, 1}));
}

TEST_F(FilmBinTest, ABinListNamingAFolderOutsideTheBinIsNotFollowed) {
    store->deleteProject(1);
    QJsonArray bin = storedBin();
    QJsonObject entry = bin.at(0).toObject();
    entry["folder"] = "../project2";
    bin.replace(0, entry);
    put(FilmBin::LIST_FILE, QJsonDocument(bin).toJson());
    restart();
    start();
    EXPECT_TRUE(QDir(dir + "/project2").exists());
    EXPECT_EQ(listedIds(), (std::vector<int>{2, 3}));
    // The film's own folder is unnamed now and so is not kept.
    EXPECT_TRUE(store->binnedFilms().empty());
}
