#pragma once

#include "StorageRoots.h"

#include <QString>

class Browser;
class Clipboard;
class Clock;
class CredentialStore;
class FrameClock;
class HttpClient;
class Camera;
class FileOffer;
class Lifecycle;
class Microphone;
class SoundOutput;
class SystemInfo;
class UrlFetch;
class VideoService;

// The platform services the controller hands to its components. main.cpp wires the Qt
// implementations; tests wire manual clocks, fakes and loopback servers.
struct Platform {
    FrameClock* frameClock = nullptr;
    Clock* clock = nullptr;
    Lifecycle* lifecycle = nullptr;
    SystemInfo* system = nullptr;
    HttpClient* http = nullptr;
    Clipboard* clipboard = nullptr;
    // The device's web browser.
    Browser* browser = nullptr;
    CredentialStore* credentials = nullptr;
    // Pictures and sounds from file and HTTP addresses (the load queue).
    UrlFetch* fetch = nullptr;
    // The device camera, or none when the device has no camera support.
    Camera* camera = nullptr;
    // Sound output for library sounds and generated sounds (a null sink when there is no device).
    SoundOutput* sound = nullptr;
    // Film players and the native video surface.
    VideoService* video = nullptr;
    // The device microphone, or none when the device has no microphone support.
    Microphone* microphone = nullptr;
    // Hands a file to the user to keep (a save dialog on the desktop); none where there is none.
    FileOffer* fileOffer = nullptr;
    StorageRoots roots;
    // Settings of the installation.
    QString serverBase = QStringLiteral("http://127.0.0.1:8377");
    // The more-films button's page; none means the film page of the server's web version.
    QString moreInfoLink;
};
