#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

// The device camera: choice by name or index, permission, capture mode and the newest picture.
// One camera is held at a time; open() replaces the one held.
class Camera : public QObject {
    Q_OBJECT
public:
    enum class Permission { Granted, Denied, Undetermined };

    using QObject::QObject;
    ~Camera() override = default;

    // The names of all cameras on the device, in the device's order.
    virtual QStringList cameraNames() const = 0;
    // Takes the camera with that name; "" is the default camera and a decimal index ("0")
    // takes the camera at that index. False, holding none, when there is no such camera.
    virtual bool open(const QString& name) = 0;
    // Lets go of the held camera.
    virtual void close() = 0;
    // The name of the held camera, "" when none is held.
    virtual QString activeName() const = 0;

    virtual Permission permission() const = 0;
    // Asks the user; the answer comes later through permissionChanged. False when the request
    // itself failed (error() says why).
    virtual bool requestPermission() = 0;

    // Quality settings: bandwidth in bytes per second (0: no limit) and picture quality 0-100.
    virtual void setQuality(int bandwidth, int quality) = 0;
    // Chooses the capture mode nearest to width x height that keeps fps: the frame rate counts
    // before the size, so the actual size may differ from the request.
    virtual void setMode(int width, int height, int fps) = 0;
    // The size of the pictures the held camera delivers; empty when none is held.
    virtual QSize actualSize() const = 0;
    // Starts or stops delivering pictures.
    virtual void start() = 0;
    virtual void stop() = 0;

    // The newest picture and its serial number, which grows with every new picture.
    virtual QImage latestFrame() = 0;
    virtual quint64 frameSerial() const = 0;

    virtual QString error() const { return {}; }

    // Of the modes (size, highest rate), the one for width x height at fps: modes that reach fps
    // come first, then the nearest size (by the difference in pixel count, an exact match best).
    struct Mode {
        QSize size;
        double maxFps = 0;
    };
    static int chooseMode(const QList<Mode>& modes, int width, int height, int fps);

signals:
    void permissionChanged(Camera::Permission status);
};
