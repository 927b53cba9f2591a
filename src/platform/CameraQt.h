#pragma once

#include "Camera.h"

#include <QVideoFrame>

#include <memory>

class QCamera;
class QMediaCaptureSession;
class QVideoSink;

// The device cameras through Qt Multimedia: a QCamera in a capture session that feeds a video
// sink; the newest frame is kept and turned into a picture only when asked for. Qt 6.4 has no
// permission API, so on desktop the camera counts as granted.
class CameraQt : public Camera {
    Q_OBJECT
public:
    // preferred: the camera (name or index) that stands for the default one, "" for the
    // device's default.
    explicit CameraQt(const QString& preferred = {}, QObject* parent = nullptr);
    ~CameraQt() override;

    QStringList cameraNames() const override;
    bool open(const QString& name) override;
    void close() override;
    QString activeName() const override;
    Permission permission() const override { return Permission::Granted; }
    bool requestPermission() override { return true; }
    void setQuality(int bandwidth, int quality) override;
    void setMode(int width, int height, int fps) override;
    QSize actualSize() const override;
    void start() override;
    void stop() override;
    QImage latestFrame() override;
    quint64 frameSerial() const override { return m_serial; }
    QString error() const override { return m_error; }

private:
    QString m_preferred;
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QVideoSink> m_sink;
    std::unique_ptr<QCamera> m_camera;
    QVideoFrame m_frame;
    quint64 m_serial = 0;
    quint64 m_imageSerial = ~quint64(0);
    QImage m_image;
    QString m_error;
};
