#pragma once

#include "ManualLoadQueue.h"
#include "RecordingModelHost.h"

#include "core/TestApp.h"
#include "doubles/FakeSystemInfo.h"
#include "doubles/ManualClock.h"
#include "doubles/SoundTestOutput.h"

#include "model/FilesReadWrite.h"
#include "model/FilmTiming.h"
#include "model/ProjectStore.h"
#include "model/SoundTracks.h"
#include "platform/JpegCodec.h"
#include "platform/SoundLibrary.h"

#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The studio's model built on a fresh storage folder, without the layout: the store with its
// loads served by hand, the sound tracks on a test-driven output, the timing, and the host that
// records what the model reports.
class ModelFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The start of the studio: the store reads its list.
    void start();
    // The model ends (its writes stored) and a new one is made on the same folder, to start().
    void restart();
    // Opens a film as the studio does: selected, then set up with every load served.
    void open(int projectId);
    // A new film, opened, with frameCount frames listed (without files) at fps.
    int film(int frameCount, int fps = 12);

    void put(const QString& path, const QByteArray& bytes);
    // The file as stored; "" when it is missing.
    QByteArray stored(const QString& path) const;
    QJsonArray storedList() const;
    QByteArray jpegOf(Qt::GlobalColor colour, int width, int height);
    // A frame file and a thumbnail of the given colours.
    void putFrame(int projectId, int imageId);
    // Frame and thumbnail files of size for the ids, each of its own hue.
    void writeFrames(int projectId, const std::vector<int>& imageIds, QSize size);
    static QColor hueOf(int imageId);

    QString dir;
    FakeSystemInfo system;
    ManualClock clock;
    RecordingModelHost host{QStringLiteral(VIDORA_ASSETS_DIR) + "/json/text_da.json"};
    JpegCodec jpeg;
    FilmTiming timing;
    ManualLoadQueue queue;
    SoundTestOutput output;
    std::unique_ptr<FilesReadWrite> files;
    std::unique_ptr<ProjectStore> store;
    std::unique_ptr<SoundLibrary> library;
    std::unique_ptr<SoundTracks> tracks;

private:
    void build();
};
