#pragma once

#include "StudioHost.h"
#include "core/TestApp.h"
#include "platform/CameraTestPattern.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/FrameClock.h"
#include "platform/HttpClient.h"
#include "platform/Lifecycle.h"
#include "platform/MemoryCredentialStore.h"
#include "platform/SoundEngine.h"
#include "platform/SoundNullSink.h"
#include "platform/SystemInfo.h"
#include "platform/UrlFetch.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QString>

#include <functional>
#include <memory>

class Movra;

// The real layout, headless, with manual display frames and clock, fake system facts, a
// recording HTTP client and clipboard, an in-memory credential store and fresh storage.
class StudioFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the studio (the controller's start-up runs as it enters its window).
    void start();
    // Starts and runs the logo animation to its end and the first page switch.
    void startToIntro();
    // Display frames, each also moving the clock on by 17 ms.
    void frames(int n);
    // Display frames with the events in between that a running application would handle
    // (completed loads); until pred holds, at most maxFrames. Returns pred().
    bool framesUntil(const std::function<bool()>& pred, int maxFrames);
    void tap(QQuickItem* item);
    void press(QPointF stagePos);
    void release(QPointF stagePos);
    void type(const QString& keys);
    // The console's lines (the console is switched on when asked).
    QStringList consoleLines();
    void enableConsole();
    // Writes a file into application storage before start().
    void writeStorageFile(const QString& path, const QByteArray& bytes);
    QByteArray readStorageFile(const QString& path);

    Movra* movra() const;

    ManualFrameClock frameClock;
    ManualClock clock;
    FakeSystemInfo system;
    RecordingHttpClient http;
    RecordingClipboard clipboard;
    MemoryCredentialStore credentials;
    Lifecycle lifecycle;
    QtUrlFetch fetch;
    // The camera of the studio page: the test pattern on the manual clock.
    CameraTestPattern camera{clock};
    // Sound output on a null sink (made in SetUp, after the application); a test may hand the
    // studio another output through platform.sound before start().
    std::unique_ptr<SoundEngine> sound;
    SoundNullSink* soundSink = nullptr;
    Platform platform;
    QString storageDir;
    std::unique_ptr<StudioHost> host;
};
