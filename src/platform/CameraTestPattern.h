#pragma once

#include "Camera.h"

class Clock;

// A synthetic camera: moving shapes and a frame counter, at a rate on the given clock. It
// stands in for a device camera in tests, in the screenshot tour and with --camera=testpattern;
// its names, modes and permission can be set to play a device's part.
class CameraTestPattern : public Camera {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("Testbillede");

    explicit CameraTestPattern(Clock& clock, QObject* parent = nullptr);

    QStringList cameraNames() const override { return m_names; }
    bool open(const QString& name) override;
    void close() override;
    QString activeName() const override { return m_active; }
    Permission permission() const override { return m_permission; }
    bool requestPermission() override;
    void setQuality(int bandwidth, int quality) override;
    void setMode(int width, int height, int fps) override;
    QSize actualSize() const override { return m_active.isEmpty() ? QSize() : m_size; }
    void start() override { m_running = !m_active.isEmpty(); }
    void stop() override { m_running = false; }
    QImage latestFrame() override;
    quint64 frameSerial() const override;

    // Playing a device.
    void setCameraNames(const QStringList& names) { m_names = names; }
    void setModes(const QList<Mode>& modes) { m_modes = modes; }
    // The answer a permission request will get (Undetermined: the request is left unanswered).
    void setPermission(Permission now, Permission answer = Permission::Granted);
    // Answers a pending permission request.
    void answerPermission();
    bool running() const { return m_running; }
    int bandwidth() const { return m_bandwidth; }
    int quality() const { return m_quality; }

    // The pattern of frame number n at a size.
    static QImage pattern(QSize size, quint64 n);

private:
    Clock& m_clock;
    QStringList m_names{NAME};
    QList<Mode> m_modes{{QSize(1024, 576), 30}, {QSize(640, 480), 30}, {QSize(1920, 1080), 15}};
    QString m_active;
    QSize m_size{1024, 576};
    int m_fps = 30;
    Permission m_permission = Permission::Granted;
    Permission m_answer = Permission::Granted;
    bool m_requestPending = false;
    bool m_running = false;
    int m_bandwidth = 0;
    int m_quality = 100;
    QImage m_frame;
    quint64 m_frameNumber = ~quint64(0);
};
