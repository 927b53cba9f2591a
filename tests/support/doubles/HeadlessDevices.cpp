#include "HeadlessDevices.h"

#include <QCoreApplication>

HeadlessDevices::~HeadlessDevices() = default;

Platform HeadlessDevices::makePlatform(const QString& storageDir, const QString& assetsDir) {
    if (!sound) {
        auto sink = std::make_unique<SoundNullSink>(&clock); // sounds advance with the frames
        soundSink = sink.get();
        sound = std::make_unique<SoundEngine>(std::move(sink));
    }
    Platform platform;
    platform.frameClock = &frameClock;
    platform.clock = &clock;
    platform.lifecycle = &lifecycle;
    platform.system = &system;
    platform.http = &http;
    platform.clipboard = &clipboard;
    platform.browser = &browser;
    browser.setClock(&clock);
    platform.credentials = &credentials;
    platform.fetch = &fetch;
    platform.camera = &camera;
    platform.microphone = &microphone;
    platform.sound = sound.get();
    platform.video = &video;
    platform.roots = StorageRoots::resolve(storageDir, assetsDir);
    return platform;
}

void HeadlessDevices::frames(int n, bool events) {
    for (int i = 0; i < n; ++i) {
        frameClock.tick();
        clock.advance(17);
        microphone.advanceMs(17);
        if (events) QCoreApplication::processEvents();
        // A running application's event loop deletes what was let go with deleteLater (the
        // delegates of a list whose model changed) between frames; processEvents never does.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
