// The model on its own: a store, its sound tracks and the timing built on a fresh storage folder,
// driven through their public operations, checked by their signals and the files they leave.
#include "ModelFixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>

namespace {

QJsonObject record(int id, int fps, int track, QJsonArray timeline) {
    return {{"id", id},
            {"fps", fps},
            {"title", "Film " + QString::number(id)},
            {"bgtrackID", track},
            {"timeline", timeline}};
}

using ProjectStoreModelTest = ModelFixture;

// Opening a film reads it: its list, frames and sounds stay as stored, byte for byte (the list
// here is in a layout the store would not write), and the set-up is told through the signals.
TEST_F(ProjectStoreModelTest, OpeningAProjectWritesNothingAndAnnouncesItsSetUp) {
    const QByteArray list = QJsonDocument(QJsonArray{record(1, 12, 0, {}), record(2, 4, 151, {1, 2})})
                                .toJson(QJsonDocument::Indented);
    put("projects.json", list);
    putFrame(2, 1);
    putFrame(2, 2);
    put("project2/audiorecording.wav", "not a wave");
    store->openProjects();
    QSignalSpy selected(store.get(), &ProjectStore::projectSelected);
    QSignalSpy setUp(store.get(), &ProjectStore::projectSetUp);
    QSignalSpy thumbs(store.get(), &ProjectStore::thumbnailLoaded);
    QSignalSpy loadsDone(store.get(), &ProjectStore::setUpLoadsDone);
    QSignalSpy timingChanged(&timing, &FilmTiming::timingChanged);

    store->selectProject(2);
    store->setUpSelectedProject();
    queue.serveAll();

    EXPECT_EQ(selected.count(), 1);
    ASSERT_EQ(setUp.count(), 1);
    EXPECT_EQ(setUp.at(0).at(0).toInt(), 4);
    EXPECT_EQ(thumbs.count(), 2);
    EXPECT_EQ(loadsDone.count(), 1);
    EXPECT_EQ(timingChanged.count(), 1);
    EXPECT_EQ(timing.FPS(), 4);
    EXPECT_EQ(timing.MSF(), 250);
    EXPECT_EQ(store->getCurrentProjectFPS(), 4);
    EXPECT_EQ(tracks->getCurrentTrackID(), 151);
    EXPECT_TRUE(tracks->backgroundTrack().has_value());
    EXPECT_EQ(tracks->getSoundRecording(), std::optional<QByteArray>("not a wave"));
    EXPECT_EQ(stored("projects.json"), list);
    EXPECT_TRUE(host.errors.isEmpty()) << host.errors.join("\n").toStdString();
}

// Choosing a track is a change of the film, and it is stored.
TEST_F(ProjectStoreModelTest, ChoosingABackgroundTrackStoresIt) {
    put("projects.json", QJsonDocument(QJsonArray{record(1, 12, 0, {})}).toJson());
    store->openProjects();
    store->selectProject(1);
    store->setUpSelectedProject();
    tracks->setBackgroundTrack(157);
    const QJsonArray list = QJsonDocument::fromJson(stored("projects.json")).array();
    EXPECT_EQ(list.at(0).toObject().value("bgtrackID").toInt(), 157);
    EXPECT_EQ(tracks->getCurrentTrackID(), 157);
}

// A copy gets the source's frame file and the thumbnail's JPEG bytes as given, right after the
// source; a source without its frame file copies nothing.
TEST_F(ProjectStoreModelTest, DuplicatingAFrameCopiesItsFilesAfterItsSource) {
    put("projects.json", QJsonDocument(QJsonArray{record(1, 12, 0, {1, 2, 3})}).toJson());
    putFrame(1, 1);
    putFrame(1, 2);
    store->openProjects();
    store->selectProject(1);
    store->setUpSelectedProject();
    const QByteArray thumbJpeg = jpegOf(Qt::green, 16, 9);

    EXPECT_EQ(store->duplicateFrame(3, 2, QImage(), thumbJpeg), 0) << "frame 3 has no file";
    const int copy = store->duplicateFrame(1, 0, QImage(), thumbJpeg);
    ASSERT_EQ(copy, 4);
    store->settle();

    EXPECT_EQ(stored("project1/img4.jpg"), stored("project1/img1.jpg"));
    EXPECT_EQ(stored("project1/thmb4.jpg"), thumbJpeg);
    const QJsonArray list = QJsonDocument::fromJson(stored("projects.json")).array();
    EXPECT_EQ(list.at(0).toObject().value("timeline").toArray(), (QJsonArray{1, 4, 2, 3}));
    EXPECT_FALSE(QFile::exists(dir + "/project1/img5.jpg"));
}

} // namespace
