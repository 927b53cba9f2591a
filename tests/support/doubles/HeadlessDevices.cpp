#include "HeadlessDevices.h"

#include <QCoreApplication>

HeadlessDevices::~HeadlessDevices() = default;

Platform HeadlessDevices::makePlatform(const QString& storageDir, const QString& assetsDir) {
    if (!sound) {
        auto sink = std::make_unique<SoundNullSink>(&clock); // sounds advance with the frames
        soundSink = sink.get();
        sound = std::make_unique<SoundEngine>(std::move(sink));
    }
    Platform& given = assembly.given;
    given.frameClock = &frameClock;
    given.clock = &clock;
    given.lifecycle = &lifecycle;
    given.system = &system;
    given.http = &http;
    given.clipboard = &clipboard;
    given.browser = &browser;
    browser.setClock(&clock);
    given.credentials = &credentials;
    given.fetch = &fetch;
    given.camera = &camera;
    given.microphone = &microphone;
    given.sound = sound.get();
    given.video = &video;
    given.roots = StorageRoots::resolve(storageDir, assetsDir);
    return assembly.platform();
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
