#pragma once

#include "global/StreamVideo.h"
#include "global/StreamVideoNative.h"

#include <QObject>
#include <QString>

#include <memory>

class StudioContext;

// The two film players of a screen and the choice between them: the native-surface player while
// the device last reported its native video surface available, else the component player.
// Every film operation goes to the player of the current path.
class UtilFilmPlayer : public QObject {
    Q_OBJECT
public:
    // owner: the screen's name for the console lines, e.g. "[MovraIntro]".
    UtilFilmPlayer(StudioContext& studio, const QString& owner);
    ~UtilFilmPlayer() override;

    // Makes both players anew (at every opening of the screen).
    void create();
    // Removes the player of the current path and drops both.
    void removeCurrent();

    // Whether films play on the device's native surface (else in a component on the stage).
    bool nativeVideoAvailable() const { return gNativeVideoAvailable; }
    StreamVideoNative* nativePlayer() const { return m_native.get(); }
    StreamVideo* vidPlayer() const { return m_component.get(); }

    // "playing", "paused", "stopped"; any other text: not ready. "notReady" without players.
    QString stat() const;
    double time() const;
    double duration() const;
    double bytLoaded() const;
    double bytTotal() const;
    // From the start on the native path; on from where it stands on the component path.
    void play();
    void pause();
    void resume();
    void stop();
    void seek(double p);

signals:
    void availabilityChanged(bool available);

private:
    bool gNativeVideoAvailable = false;
    void setAvailable(bool available);

    StudioContext& m_studio;
    QString m_owner;
    std::unique_ptr<StreamVideoNative> m_native;
    std::unique_ptr<StreamVideo> m_component;
};
