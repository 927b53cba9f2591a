// The store when its list file is damaged under it while it runs: it keeps its own list, and the
// next write puts the whole list back.
#include "ModelFixture.h"

#include <QJsonDocument>
#include <QSignalSpy>

#include <functional>

namespace {

class StorageFaultTest : public ModelFixture {
protected:
    void openFilm() {
        const QJsonObject project{
            {"id", 1}, {"fps", 12}, {"title", "Film"}, {"bgtrackID", 0}, {"timeline", QJsonArray{}}};
        put("projects.json", QJsonDocument(QJsonArray{project}).toJson(QJsonDocument::Compact));
        start();
        open(1);
    }
    // A frame from the camera, stored as the capture stores it.
    void capture() {
        QImage frame(1024, 576, QImage::Format_RGB32);
        frame.fill(Qt::darkCyan);
        EXPECT_GT(
            store->captureFrame(frame.scaled(ProjectStore::THMB_WIDTH, ProjectStore::THMB_HEIGHT), frame), 0);
        store->settle();
    }
    QJsonArray storedTimeline() { return storedList().at(0).toObject().value("timeline").toArray(); }
};

} // namespace

TEST_F(StorageFaultTest, AListFileDamagedWhileTheStudioRunsIsWrittenWholeAgain) {
    const std::function<QByteArray(const QByteArray&)> damages[] = {
        [](const QByteArray&) { return QByteArray("\x01garbage{[", 10); },
        [](const QByteArray& list) { return list.left(list.size() / 2); },
    };
    for (const auto& damage : damages) {
        TearDown();
        SetUp();
        openFilm();
        QSignalSpy lost(store.get(), &ProjectStore::frameLost);
        capture();
        capture();
        put("projects.json", damage(stored("projects.json")));
        capture(); // the store keeps its list and writes it whole
        EXPECT_EQ(storedTimeline().size(), 3);
        EXPECT_EQ(lost.count(), 0);
        EXPECT_TRUE(host.errors.isEmpty()) << host.errors.join("\n").toStdString();
        // Started again, it lists the film with its three frames.
        restart();
        start();
        ASSERT_EQ(store->getProjects().size(), 1);
        EXPECT_EQ(store->getProjects().at(0).toObject().value("timeline").toArray().size(), 3);
    }
}
