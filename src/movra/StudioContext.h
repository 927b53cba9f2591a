#pragma once

#include "model/ModelHost.h"

#include <QString>

#include <functional>

class DebugExtended;
class FilesReadWrite;
class FilmTiming;
class ImageLoadQueue;
class JpegCodec;
class MovraUtilLoad;
class PointerDispatcher;
class QQuickItem;
class ProjectStore;
class Settings;
class SoundLibrary;
class SoundTracks;
class UtilFramePause;
class UtilLocalText;
class UtilSound;
struct Platform;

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
class StudioContext : public ModelHost {
public:
    using AlertCallback = std::function<void(bool ok)>;

    // The model.
    virtual ProjectStore& projectStore() = 0;
    virtual FilmTiming& timing() = 0;
    virtual SoundTracks& soundTracks() = 0;
    virtual Settings& settings() = 0;
    virtual SoundLibrary& soundLibrary() = 0;
    virtual JpegCodec& jpegCodec() = 0;
    virtual FilesReadWrite& files() = 0;

    // Devices, display frames, the pointer and the shared services.
    virtual const Platform& platform() const = 0;
    // The root of the display tree (the native video surface lies beneath it).
    virtual QQuickItem* root() = 0;
    virtual PointerDispatcher& pointer() = 0;
    virtual int addFrameListener(std::function<void()> listener) = 0;
    virtual void removeFrameListener(int handle) = 0;
    virtual UtilLocalText& localText() = 0;
    virtual UtilFramePause& framePause() = 0;
    virtual UtilSound& soundPlayer() = 0;
    virtual MovraUtilLoad& loadQueue() = 0;
    // The debug console; null until the layout placed it.
    virtual DebugExtended* debugConsole() = 0;
    virtual const StudioAddresses& addresses() const = 0;
    // Whether the device has room for another frame or recording.
    virtual bool hasDiskSpace() = 0;
    // Whether start-up has completed (the project list is read).
    virtual bool startupComplete() const = 0;

    // The overlays: the alert with the text of key (ok, and cancel unless cancel is empty), the
    // wait overlay, and the two tap shields (beneath the dialogs and beneath the panels).
    virtual void alert(const QString& key, AlertCallback callback = nullptr,
                       const QString& cancel = QStringLiteral("has_cancel")) = 0;
    virtual void wait(bool on) = 0;
    virtual void shieldBelowDialogs(bool on) = 0;
    virtual void shieldBelowPanels(bool on) = 0;
    // Whether a shield covers the studio now (a dialog or a panel is open).
    virtual bool shielded() const = 0;
};
