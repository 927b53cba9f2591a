#pragma once

#include <QObject>

#include <memory>

class QQuickItem;
class QThread;
class NativeVideoSurface;
class VideoPlayer;

// Video playback of the device: players, and the display's native video surface (a layer the
// device draws beneath the display tree) with its availability. The availability is reported
// once after start and again whenever it changes.
class VideoService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~VideoService() override = default;

    virtual std::unique_ptr<VideoPlayer> createPlayer() = 0;
    // The display's first native surface for the display tree whose root is root; made on first
    // use and kept with the root.
    NativeVideoSurface* nativeSurface(QQuickItem* root);

    bool nativeSurfaceAvailable() const { return m_available; }
    // Changes the availability and reports it when it changed.
    void setNativeSurfaceAvailable(bool available);
    // Sends the report of the current availability (at start).
    void reportAvailability() { emit nativeSurfaceAvailability(m_available); }

signals:
    void nativeSurfaceAvailability(bool available);

private:
    bool m_available = false;
};

class QNetworkAccessManager;

// QMediaPlayer players. The native surface is a layer under the tree fed by the same decoder:
// this desktop has no hardware overlay plane, so it is off unless asked for. The players' pictures
// arrive on one frame thread (see VideoPlayerQt), started with the first player and ended with
// the service: every player goes before the service.
class VideoServiceQt : public VideoService {
    Q_OBJECT
public:
    explicit VideoServiceQt(bool withSound = true, QObject* parent = nullptr);
    ~VideoServiceQt() override;
    std::unique_ptr<VideoPlayer> createPlayer() override;

private:
    QNetworkAccessManager* m_network = nullptr; // made with the first player
    std::unique_ptr<QThread> m_frames;          // started with the first player
    bool m_withSound;
};
