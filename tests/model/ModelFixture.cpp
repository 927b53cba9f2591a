/*
 * Builds the studio's model on a fresh folder and gives tests short ways to make films, write
 * their files and read back what was stored. The store and the sound tracks are rebuilt by
 * restart(), while the folder, file access, clock, timing and host carry over. Picture loads wait
 * in the queue until they are served, so a test decides when they arrive.
 */
#include "ModelFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

void ModelFixture::SetUp() {
    vidora::test::ensureApp();
    dir = vidora::test::freshDir(QStringLiteral("model"));
    files = std::make_unique<FilesReadWrite>(
        StorageRoots{dir, QStringLiteral(VIDORA_ASSETS_DIR), dir + "/documents"}, system);
    library = std::make_unique<SoundLibrary>(QStringLiteral(VIDORA_ASSETS_DIR) + "/sounds");
    build();
}

void ModelFixture::TearDown() {
    // The tracks were built on a reference to the store, so they go first.
    tracks.reset();
    store.reset();
    queue.clear();
}

void ModelFixture::build() {
    store = std::make_unique<ProjectStore>(host, *files, jpeg, clock, timing);
    store->setLoadQueue(&queue);
    tracks = std::make_unique<SoundTracks>(*store, *files, *library, timing, host, &output);
}

void ModelFixture::start() {
    store->openProjects();
}

void ModelFixture::restart() {
    tracks.reset();
    store.reset();
    queue.clear(); // what the ended model had asked for lands nowhere
    build();
}

void ModelFixture::open(int projectId) {
    const int before = store->currentProjectIndex();
    store->selectProject(projectId);
    // The set-up follows only when the current index changed; a film that was already current is
    // not set up twice.
    if (store->currentProjectIndex() != before) store->setUpSelectedProject();
    queue.serveAll();
}

int ModelFixture::film(int frameCount, int fps) {
    const int id = store->createNewProject();
    open(id);
    for (int i = 1; i <= frameCount; ++i)
        EXPECT_TRUE(store->addNewImageID(i));
    if (fps != 12) store->updateCurrentProjectFPS(fps);
    return id;
}

void ModelFixture::put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(dir + "/" + path).absolutePath());
    QFile file(dir + "/" + path);
    // A failed assertion leaves only put(); the calling test runs on with the failure recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray ModelFixture::stored(const QString& path) const {
    QFile file(dir + "/" + path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonArray ModelFixture::storedList() const {
    return QJsonDocument::fromJson(stored(QStringLiteral("projects.json"))).array();
}

QByteArray ModelFixture::jpegOf(Qt::GlobalColor colour, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return jpeg.encode(image, JpegCodec::DEFAULT_QUALITY);
}

// Frame and thumbnail differ in colour and size, so a test can tell which of the two it got.
void ModelFixture::putFrame(int projectId, int imageId) {
    const QString folder = "project" + QString::number(projectId) + "/";
    put(folder + "img" + QString::number(imageId) + ".jpg", jpegOf(Qt::red, 64, 36));
    put(folder + "thmb" + QString::number(imageId) + ".jpg", jpegOf(Qt::blue, 16, 9));
}

QColor ModelFixture::hueOf(int imageId) {
    // Steps of 37 degrees keep neighbouring ids far apart: frame 1 has hue 37, frame 2 has 74,
    // frame 10 has 10. Since 37 and 360 share no factor, 360 ids in a row get different hues.
    return QColor::fromHsv((imageId * 37) % 360, 200, 220);
}

void ModelFixture::writeFrames(int projectId, const std::vector<int>& imageIds, QSize size) {
    for (int id : imageIds) {
        QImage frame(size, QImage::Format_RGB32);
        frame.fill(hueOf(id));
        const QString folder = "project" + QString::number(projectId) + "/";
        put(folder + "img" + QString::number(id) + ".jpg", jpeg.encode(frame));
        put(folder + "thmb" + QString::number(id) + ".jpg",
            jpeg.encode(frame.scaled(ProjectStore::THMB_WIDTH, ProjectStore::THMB_HEIGHT)));
    }
}
