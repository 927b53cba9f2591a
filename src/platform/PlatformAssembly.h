#pragma once

#include "Platform.h"

#include <QString>

#include <memory>
#include <vector>

// The one place the studio's platform is put together, for the app, the tour and the tests: a
// program hands in the services it brings itself (its own display clock, a test-pattern camera,
// recording doubles, a silent sound output) and gets Qt's implementation for every other one,
// made here and kept as long as the assembly lives. A program with nothing of its own runs on the
// devices of the machine.
class PlatformAssembly {
public:
    PlatformAssembly();
    ~PlatformAssembly();
    PlatformAssembly(const PlatformAssembly&) = delete;
    PlatformAssembly& operator=(const PlatformAssembly&) = delete;

    // The services the program brings; the rest (but the file offer, which only a program with
    // widgets has) are made by platform().
    Platform given;
    // How the Qt services that are made behave.
    bool videoSound = true; // films decode their sound too
    bool nativeVideoSurface = false;
    QString cameraDevice; // the camera's preferred device (empty: the system's default)

    // The platform: what is given now, and the Qt implementation for what is not (each made
    // once, with the first call that needs it).
    Platform platform();

private:
    template <typename Service, typename Made> Service* keep(std::unique_ptr<Made> made);
    std::vector<std::shared_ptr<void>> m_kept; // in the order made; let go in reverse
    Platform m_made;
};
