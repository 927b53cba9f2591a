#pragma once

#include "UtilFramePause.h"
#include "UtilLocalText.h"
#include "UtilSound.h"
#include "model/FilmSession.h"
#include "model/FilmTiming.h"
#include "model/ModelHost.h"
#include "model/ProjectStore.h"
#include "model/Settings.h"
#include "model/SoundTracks.h"
#include "platform/Platform.h"
#include "platform/PointerDispatcher.h"
#include "platform/Stage.h"
#include "services/DisplayFrames.h"
#include "services/Overlays.h"
#include "services/Shields.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <vector>

class DebugExtended;
class FilesReadWrite;
class ImageLoadQueue;
class JpegCodec;
class LoadQueue;
class SoundLibrary;

// The addresses of the studio server the studio is configured with.
struct StudioAddresses {
    QString script;      // the data endpoint of the requests
    QString download;    // where a rendered film is offered
    QString filmBrowser; // the tutorial films and their pictures
    QString moreInfo;    // what the more-films button opens
};

// What a screen may ask of the studio: the model, the shared services and the overlays that the
// conductor moves. The conductor implements it; a screen knows nothing else of the studio, and a
// screen that needs another screen emits a signal that the conductor connects.
class StudioContext : public ModelHost, public Overlays, public Shields, public DisplayFrames {
public:
    using AlertCallback = Overlays::AlertCallback;
    // The typed title and whether it was accepted (OK) or not (Cancel).
    using TitleCallback = std::function<void(const QString& text, bool accepted)>;
    // The server's reply to a login (null without one) and whether the login succeeded.
    using LoginCallback = std::function<void(const QJsonObject* reply, bool success)>;

    static constexpr int BASE_FPS = FilmTiming::BASE_FPS;
    static constexpr int MAX_DURATION = FilmTiming::MAX_DURATION;
    static constexpr int ONLINE_MAX_FRAMES = 2160;
    static constexpr int CAMERA_WIDTH = 1024;
    static constexpr int CAMERA_HEIGHT = 576;
    static constexpr int THMB_WIDTH = ProjectStore::THMB_WIDTH;
    static constexpr int THMB_HEIGHT = ProjectStore::THMB_HEIGHT;
    static constexpr qint64 MIN_FREE_BYTES = 100'000'000;

    // The model: the open film, which every change of it goes through, and its persistence.
    virtual FilmSession& film() = 0;
    virtual ProjectStore& projectStore() = 0;
    virtual FilmTiming& timing() = 0;
    virtual SoundTracks& soundTracks() = 0;
    virtual Settings& settings() = 0;
    virtual SoundLibrary& soundLibrary() = 0;
    virtual JpegCodec& jpegCodec() = 0;
    virtual FilesReadWrite& files() = 0;

    // Devices, display frames, the pointer and the shared services.
    virtual const Platform& platform() const = 0;
    // The root of the display tree: its display frames, its stage listeners, the native video
    // surface beneath it.
    virtual Stage& stage() = 0;
    virtual PointerDispatcher& pointer() = 0;
    virtual UtilLocalText& localText() = 0;
    virtual UtilFramePause& framePause() = 0;
    virtual UtilSound& soundPlayer() = 0;
    virtual LoadQueue& loadQueue() = 0;
    // The debug console; null until the layout placed it.
    virtual DebugExtended* debugConsole() = 0;
    virtual const StudioAddresses& addresses() const = 0;
    // Whether the device has room for another frame or recording.
    virtual bool hasDiskSpace() = 0;
    // Whether start-up has completed (the project list is read).
    virtual bool startupComplete() const = 0;

    // The pages: the start page, the tips page, and back from the tips page to where it was opened.
    virtual void openIntro() = 0;
    virtual void openInspiration() = 0;
    virtual void closeInspiration() = 0;

    // The alert and the wait overlay (Overlays), the two tap shields (Shields) and the display
    // frames (DisplayFrames) are the small services of the same names; screens that are view-models
    // are handed those alone.

    // The title dialog, with title to start from; callback gets the answer.
    virtual void askTitle(const QString& title, TitleCallback callback) = 0;
    // The login form, filled with userName; callback gets the server's answer.
    virtual void askLogin(const QString& userName, LoginCallback callback) = 0;

    // The replay overlay that shows the film's frames over the camera picture: opened with the
    // frames (ready once the first ones are loaded), played at msf milliseconds a frame (done at
    // the end), closed.
    virtual void openReplay(const std::vector<ProjectStore::TimelineURL>& frames,
                            std::function<void()> ready) = 0;
    virtual void playReplay(int msf, std::function<void()> done) = 0;
    virtual void closeReplay() = 0;
    virtual bool replayOpen() const = 0;
};
