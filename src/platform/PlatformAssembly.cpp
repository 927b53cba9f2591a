/*
 * Fills the gaps in a set of platform services: each call starts from a copy of what the program
 * brought and puts a Qt implementation into the empty slots handled here. Services made on the way
 * are owned by the assembly and remembered, so later calls return the same ones. Callers get plain
 * pointers, so the assembly must outlive their use of them.
 */
#include "PlatformAssembly.h"

#include "Browser.h"
#include "CameraQt.h"
#include "Clipboard.h"
#include "Clock.h"
#include "FrameClock.h"
#include "HttpClient.h"
#include "KeychainCredentialStore.h"
#include "Lifecycle.h"
#include "MicrophoneQt.h"
#include "SoundDeviceSink.h"
#include "SoundEngine.h"
#include "SystemInfo.h"
#include "UrlFetch.h"
#include "VideoService.h"

PlatformAssembly::PlatformAssembly() = default;

// Popping by hand fixes the order, because the C++ standard does not say in which order a vector
// destroys its elements.
PlatformAssembly::~PlatformAssembly() {
    // A later service may use an earlier one (the browser reads the clock): the newest goes first.
    while (!m_kept.empty())
        m_kept.pop_back();
}

template <typename Service, typename Made> Service* PlatformAssembly::keep(std::unique_ptr<Made> made) {
    Service* service = made.get();
    // The shared_ptr<void> remembers how to delete a Made, so services of unrelated types can
    // share one list.
    m_kept.push_back(std::shared_ptr<Made>(std::move(made)));
    return service;
}

Platform PlatformAssembly::platform() {
    Platform p = given;
    // The service given, else the one made before, else Qt's made now.
    auto take = [](auto*& service, auto*& made, auto make) {
        // A given service wins even over one made by an earlier call, which stays alive in m_kept.
        if (service) return;
        if (!made) made = make();
        service = made;
    };
    take(p.frameClock, m_made.frameClock,
         [&] { return keep<FrameClock>(std::make_unique<TimerFrameClock>()); });
    take(p.clock, m_made.clock, [&] { return keep<Clock>(std::make_unique<SystemClock>()); });
    take(p.lifecycle, m_made.lifecycle, [&] { return keep<Lifecycle>(std::make_unique<Lifecycle>()); });
    take(p.system, m_made.system, [&] { return keep<SystemInfo>(std::make_unique<QtSystemInfo>()); });
    take(p.http, m_made.http, [&] { return keep<HttpClient>(std::make_unique<QtHttpClient>()); });
    take(p.clipboard, m_made.clipboard, [&] { return keep<Clipboard>(std::make_unique<QtClipboard>()); });
    take(p.browser, m_made.browser, [&] {
        auto browser = std::make_unique<QtBrowser>();
        // Needs p.clock filled, so the clock is taken above; a clock given after this browser was
        // made is not passed on to it.
        browser->setClock(p.clock); // a hand-off page goes after its lifetime
        return keep<Browser>(std::move(browser));
    });
    take(p.credentials, m_made.credentials,
         [&] { return keep<CredentialStore>(std::make_unique<KeychainCredentialStore>()); });
    take(p.fetch, m_made.fetch, [&] { return keep<UrlFetch>(std::make_unique<QtUrlFetch>()); });
    // The default output device; a null sink at real-time rate when the system has none.
    take(p.sound, m_made.sound,
         [&] { return keep<SoundOutput>(std::make_unique<SoundEngine>(SoundDeviceSink::createDefault())); });
    take(p.video, m_made.video, [&] {
        // videoSound and nativeVideoSurface are read only here, so changing them once the service
        // exists has no effect.
        auto video = std::make_unique<VideoServiceQt>(videoSound);
        video->setNativeSurfaceAvailable(nativeVideoSurface);
        return keep<VideoService>(std::move(video));
    });
    take(p.microphone, m_made.microphone, [&] { return keep<Microphone>(std::make_unique<MicrophoneQt>()); });
    take(p.camera, m_made.camera, [&] { return keep<Camera>(std::make_unique<CameraQt>(cameraDevice)); });
    return p;
}
