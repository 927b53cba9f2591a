#pragma once

#include "doubles/FakeSystemInfo.h"
#include "doubles/ManualClock.h"
#include "doubles/ManualFrameClock.h"
#include "doubles/RecordingBrowser.h"
#include "doubles/RecordingClipboard.h"
#include "doubles/RecordingHttpClient.h"
#include "platform/CameraTestPattern.h"
#include "platform/Lifecycle.h"
#include "platform/MemoryCredentialStore.h"
#include "platform/MicrophoneSynthetic.h"
#include "platform/Platform.h"
#include "platform/PlatformAssembly.h"
#include "platform/SoundEngine.h"
#include "platform/SoundNullSink.h"
#include "platform/UrlFetch.h"
#include "platform/VideoService.h"

#include <memory>

// The studio's services on a machine without devices or network: manual display frames and
// clock, fake system facts, a recording HTTP client and clipboard, credentials in memory, the
// test-pattern camera on the manual clock, the synthetic microphone and sound output on a null
// sink. Tests and benchmarks
// run the real layout on it.
class HeadlessDevices {
public:
    HeadlessDevices() = default;
    ~HeadlessDevices();
    HeadlessDevices(const HeadlessDevices&) = delete;
    HeadlessDevices& operator=(const HeadlessDevices&) = delete;

    // The services wired to these devices, keeping files in storageDir. Needs the application
    // object (the sound engine is made here).
    Platform makePlatform(const QString& storageDir, const QString& assetsDir);
    // Display frames, each moving the clock on by 17 ms; with events, the completions a running
    // application would handle between frames (loads, replies) are handled too.
    void frames(int n, bool events = false);

    ManualFrameClock frameClock;
    ManualClock clock;
    FakeSystemInfo system;
    RecordingHttpClient http;
    RecordingClipboard clipboard;
    RecordingBrowser browser;
    MemoryCredentialStore credentials;
    Lifecycle lifecycle;
    QtUrlFetch fetch;
    CameraTestPattern camera{clock};
    // Real decoding, without sound output.
    VideoServiceQt video{false};
    MicrophoneSynthetic microphone;
    std::unique_ptr<SoundEngine> sound;
    SoundNullSink* soundSink = nullptr;
    // Every service above is given: the assembly makes none of its own (it would make Qt's for a
    // service the doubles do not give).
    PlatformAssembly assembly;
};
