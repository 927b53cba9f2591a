// The list models of the film screens on their own: the film list built from a store on fresh
// storage with a load queue served by hand, the tips list from a server's list, and the image
// provider that hands their pictures to the layout.
#include "core/TestApp.h"
#include "doubles/FakeSystemInfo.h"
#include "doubles/ManualClock.h"

#include "model/FilesReadWrite.h"
#include "model/FilmTiming.h"
#include "model/ImageLoadQueue.h"
#include "model/ModelHost.h"
#include "model/ProjectStore.h"
#include "movra/InspirationFilmModel.h"
#include "movra/PictureShelf.h"
#include "movra/PictureShelfProvider.h"
#include "movra/ProjectListModel.h"
#include "platform/JpegCodec.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <deque>

namespace {

// Gives each text key back as its own text and drops reported errors, so the models run without
// the program around them and a missing picture does not disturb a test.
class QuietHost : public ModelHost {
public:
    void reportError(const QString&, const QString&) override {}
    void debugLine(const QStringList&) override {}
    bool debugEnabled() const override { return false; }
    QString text(const QString& key) const override { return key; }
};

// Serves the queued pictures when the test says so, straight from the files.
class ManualLoadQueue : public ImageLoadQueue {
public:
    void queuePicture(const QString& url, Loaded loaded) override {
        m_queue.push_back({url, std::move(loaded)});
    }
    // Nothing here ever calls such a listener, so code under test must not wait for the queue to
    // report itself drained. The handle is the same for everyone.
    int addDrainedListener(std::function<void()>) override { return 1; }
    void removeDrainedListener(int) override {}
    int waiting() const { return int(m_queue.size()); }
    // Stops early when the queue runs empty. Each entry is taken out before its callback runs, so
    // a callback may queue another picture.
    void serve(int count) {
        for (; count > 0 && !m_queue.empty(); --count) {
            auto [url, loaded] = std::move(m_queue.front());
            m_queue.pop_front();
            QImage picture(QUrl(url).toLocalFile());
            // A missing or unreadable file gives a null picture, which is passed on as nullopt:
            // the sign for a failed load.
            loaded(picture.isNull() ? std::nullopt : std::optional<QImage>(picture));
        }
    }
    // The count is taken once, so pictures queued by the callbacks meanwhile stay waiting.
    void serveAll() { serve(int(m_queue.size())); }

private:
    std::deque<std::pair<QString, Loaded>> m_queue;
};

QColor colourOf(int projectId) {
    // Multiplying by 97 spreads the hues: film 1 gets 97, film 2 gets 194 and film 3 gets 291, far
    // enough apart for near() to tell them from each other.
    return QColor::fromHsv(projectId * 97 % 360, 220, 230);
}

bool near(const QColor& a, const QColor& b) {
    // JPEG does not keep colours exactly, so each channel may be off by up to 23.
    return qAbs(a.red() - b.red()) < 24 && qAbs(a.green() - b.green()) < 24 && qAbs(a.blue() - b.blue()) < 24;
}

// The films "En" (id 1, frames 1 and 2), "To" (id 2, none) and "Tre" (id 3, frame 1), each
// first frame's thumbnail in its own colour.
class ProjectListModelTest : public testing::Test {
protected:
    // The order matters: the files must be on disk before openProjects() reads them, and the store
    // needs its load queue before a model asks it for thumbnails.
    void SetUp() override {
        vidora::test::ensureApp();
        dir = vidora::test::freshDir(QStringLiteral("listmodel"));
        files = std::make_unique<FilesReadWrite>(
            StorageRoots{dir, QStringLiteral(VIDORA_ASSETS_DIR), dir + "/documents"}, system);
        put("projects.json", R"([{"id":1,"fps":12,"title":"En","bgtrackID":0,"timeline":[1,2]},)"
                             R"({"id":2,"fps":12,"title":"To","bgtrackID":0,"timeline":[]},)"
                             R"({"id":3,"fps":6,"title":"Tre","bgtrackID":0,"timeline":[1]}])");
        putThumb(1, 1);
        putThumb(3, 1);
        store = std::make_unique<ProjectStore>(host, *files, jpeg, clock, timing);
        store->setLoadQueue(&queue);
        store->openProjects();
    }
    void put(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(dir + "/" + path).absolutePath());
        QFile file(dir + "/" + path);
        // A failed assertion in a helper ends only the helper. The test is marked as failed but
        // goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void putThumb(int projectId, int imageId) {
        QImage thumb(ProjectStore::THMB_WIDTH, ProjectStore::THMB_HEIGHT, QImage::Format_RGB32);
        thumb.fill(colourOf(projectId));
        put(QString("project%1/thmb%2.jpg").arg(projectId).arg(imageId), jpeg.encode(thumb));
    }
    QVariant role(int row, int role) const { return model.data(model.index(row), role); }
    // The picture the layout gets for the row's thumbnail address, null when it has none.
    QImage shownFor(int projectId) {
        const QString address = role(model.rowOf(projectId), ProjectListModel::ThumbnailRole).toString();
        if (address.isEmpty()) return {};
        const QString prefix = QStringLiteral("image://films/");
        EXPECT_TRUE(address.startsWith(prefix)) << address.toStdString();
        // Stands in for the QML engine: the part after the prefix is what the engine would hand to
        // the provider. The provider reads the model's own shelf, so it sees the pictures the
        // model holds at this moment.
        PictureShelfProvider provider(model.shelf());
        QSize size;
        return provider.requestImage(address.mid(prefix.size()), &size, {});
    }
    bool shows(int projectId, const QColor& colour) {
        const QImage picture = shownFor(projectId);
        return !picture.isNull() && near(picture.pixelColor(80, 45), colour);
    }

    // Members are destroyed from the last to the first, so the store goes before the files, queue
    // and host that it was given, and the model before the store. Keep this order when adding
    // members.
    QString dir;
    FakeSystemInfo system;
    ManualClock clock;
    QuietHost host;
    JpegCodec jpeg;
    FilmTiming timing;
    ManualLoadQueue queue;
    std::unique_ptr<FilesReadWrite> files;
    std::unique_ptr<ProjectStore> store;
    ProjectListModel model{QStringLiteral("films")};
    // Watches every signal of the model in every test and aborts the run when rows and signals do
    // not agree, even if the test itself checks something else.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

} // namespace

TEST_F(ProjectListModelTest, RowsStandNewestFirstWithTheirTitleAndFrameLine) {
    QSignalSpy counted(&model, &ProjectListModel::countChanged);
    // The model passes in the number of frames and shows the returned text, so the wording,
    // singular for 1 and plural for 0, is up to the caller.
    model.build(*store, [](int frames) {
        return QString::number(frames) + (frames == 1 ? " billede" : " billeder");
    });
    ASSERT_EQ(model.count(), 3);
    // One signal for the whole build, not one for each of the three rows.
    EXPECT_EQ(counted.count(), 1);
    const struct {
        int id;
        const char* title;
        const char* info;
    } rows[] = {{3, "Tre", "1 billede"}, {2, "To", "0 billeder"}, {1, "En", "2 billeder"}};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(role(row, ProjectListModel::ProjectIdRole).toInt(), rows[row].id);
        EXPECT_EQ(role(row, ProjectListModel::FilmTitleRole).toString(), rows[row].title);
        EXPECT_EQ(role(row, ProjectListModel::FrameInfoRole).toString(), rows[row].info);
        // The queue has served nothing yet, so no row has a picture address.
        EXPECT_EQ(role(row, ProjectListModel::ThumbnailRole).toString(), "");
        EXPECT_FALSE(role(row, ProjectListModel::SelectedRole).toBool());
    }
    EXPECT_EQ(model.roleNames().value(ProjectListModel::FilmTitleRole), "filmTitle");
}

TEST_F(ProjectListModelTest, ThumbnailsArriveTopRowFirstAndTheBrokenOneIsTheErrorPicture) {
    // Film 1 still lists the frame, so its thumbnail is asked for and the load fails. That is
    // different from film 2, which has no frames and gets no picture at all.
    QFile::remove(dir + "/project1/thmb1.jpg");
    model.build(*store);
    EXPECT_EQ(queue.waiting(), 2); // "To" has no frames: nothing asked for
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    queue.serve(1);
    ASSERT_EQ(changed.count(), 1);
    // Row 0 is film 3. It is served first because its request was queued first, so the pictures
    // appear from the top down.
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 0);
    EXPECT_TRUE(shows(3, colourOf(3)));
    EXPECT_TRUE(shownFor(1).isNull());
    queue.serveAll();
    EXPECT_EQ(shownFor(1), store->errorThumb());
    EXPECT_TRUE(shownFor(2).isNull());
}

TEST_F(ProjectListModelTest, AThumbnailAskedForByAnEarlierBuildIsDropped) {
    model.build(*store);
    // Four requests now wait: films 3 and 1 from the first build, then the same two again. The ids
    // are equal, so the model has to tell the builds apart to drop the early answers.
    model.build(*store);
    queue.serve(2); // the first build's two
    EXPECT_TRUE(shownFor(3).isNull());
    EXPECT_TRUE(shownFor(1).isNull());
    queue.serveAll();
    EXPECT_TRUE(shows(3, colourOf(3)));
    EXPECT_TRUE(shows(1, colourOf(1)));
    model.clear();
    EXPECT_EQ(model.count(), 0);
    EXPECT_EQ(model.shelf()->size(), 0); // the pictures go with the rows
}

TEST_F(ProjectListModelTest, SelectingMarksOneRowAndAlwaysShowsTheHighlight) {
    model.build(*store);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy highlight(&model, &ProjectListModel::highlightShown);
    // Selection goes by film id and not by row: film 2 stands in row 1 and film 1 in row 2.
    model.select(2);
    EXPECT_TRUE(role(1, ProjectListModel::SelectedRole).toBool());
    // Nothing was selected before, so only one row changes. The next selection changes two, which
    // brings the count to 3.
    EXPECT_EQ(changed.count(), 1);
    model.select(1);
    EXPECT_FALSE(role(1, ProjectListModel::SelectedRole).toBool());
    EXPECT_TRUE(role(2, ProjectListModel::SelectedRole).toBool());
    EXPECT_EQ(changed.count(), 3); // the row left and the row chosen
    model.select(1);               // the same film: no change, but the rows show their looks again
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(highlight.count(), 3);
    model.build(*store);
    // Building starts without a selection, and 0 stands for none.
    EXPECT_EQ(model.selectedId(), 0);
}

namespace {

// The films get the ids 10, 11 and 12. The first and last share a category, so its rows show that
// the film between them is skipped and the order kept.
QJsonArray tipsList() {
    QJsonArray list;
    const char* categories[] = {"inspiration_category_1", "inspiration_category_2", "inspiration_category_1"};
    for (int i = 0; i < 3; ++i)
        list.append(QJsonObject{
            {"ID", 10 + i}, {"category", categories[i]}, {"title", "Film " + QString::number(10 + i)}});
    return list;
}

} // namespace

TEST(InspirationFilmModel, RowsAreTheChosenCategorysFilmsInListOrderKeepingTheirThumbnails) {
    vidora::test::ensureApp();
    InspirationFilmModel model(QStringLiteral("tips"));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setFilms(tipsList());
    // Setting the list fills no rows; they appear only when a category is chosen.
    EXPECT_EQ(model.count(), 0);
    model.showCategory("inspiration_category_1");
    ASSERT_EQ(model.count(), 2);
    EXPECT_EQ(model.filmIdAt(0), 10);
    EXPECT_EQ(model.filmIdAt(1), 12);
    EXPECT_EQ(model.data(model.index(1), InspirationFilmModel::FilmTitleRole).toString(), "Film 12");

    // A thumbnail of a film not shown is kept for when its category is chosen.
    QImage picture(160, 90, QImage::Format_RGB32);
    picture.fill(Qt::green);
    model.setThumbnail(11, picture);
    model.setThumbnail(99, picture); // not in the list: nothing
    // Only film 11's picture was stored, although film 11 has no row at this point. The unknown id
    // 99 added nothing.
    EXPECT_EQ(model.shelf()->size(), 1);
    model.showCategory("inspiration_category_2");
    ASSERT_EQ(model.count(), 1);
    const QString address = model.data(model.index(0), InspirationFilmModel::ThumbnailRole).toString();
    ASSERT_TRUE(address.startsWith("image://tips/"));
    PictureShelfProvider provider(model.shelf());
    EXPECT_EQ(provider.requestImage(address.mid(13), nullptr, {}), picture);
    // A requested size makes the provider scale the picture, here from 160x90 to half of it.
    EXPECT_EQ(provider.requestImage(address.mid(13), nullptr, {80, 45}).size(), QSize(80, 45));

    model.select(11);
    EXPECT_TRUE(model.data(model.index(0), InspirationFilmModel::SelectedRole).toBool());
    model.showCategory("inspiration_category_1");
    // Choosing another category drops the selection, as film 11 has no row there.
    EXPECT_EQ(model.selectedId(), 0);

    // A new list is a new generation: its pictures start empty.
    model.setFilms(tipsList());
    // The list has the same ids as before, yet the kept picture of film 11 must not carry over
    // into it.
    EXPECT_EQ(model.shelf()->size(), 0);
    EXPECT_TRUE(model.films().at(1).thumbnail.isEmpty());
}
