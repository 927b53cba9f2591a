#pragma once

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>

#include <functional>

class Camera;
class Picture;
class Stage;

// The studio's access to the camera: chooses one, obtains permission, asks for a capture mode
// and shows the live picture 1:1 in the container it is given. The callback hears the names of
// all cameras when a camera was connected and shown, an empty list in every other outcome.
class Webcam {
public:
    using Callback = std::function<void(const QStringList& cameras)>;

    // device: the platform's camera, none when the device has no camera support.
    explicit Webcam(Camera* device, int bandwidth = 0, int quality = 100, int width = 320, int height = 240,
                    int fps = 12);
    ~Webcam();
    Webcam(const Webcam&) = delete;
    Webcam& operator=(const Webcam&) = delete;

    void start(QQuickItem* container, Callback callback);
    void selectCamera(const QString& name = {});
    QString getActive() const;
    // [width, height] of the held camera's pictures, [0, 0] when none is held.
    QList<int> getActualSize() const;
    void stop();

    // The live view, none while nothing is shown.
    Picture* liveView() const { return m_view; }

    int gBandwidth;
    int gQuality;
    int gWidth;
    int gHeight;
    int gFPS;
    QPointer<QQuickItem> mcContainer;
    Callback callBack;

private:
    void permissionStep();
    void connectCamera();
    void refreshView();
    void report(const QStringList& cameras);

    Camera* m_device;
    bool m_holding = false;
    QPointer<Picture> m_view;
    QPointer<Stage> m_stage;
    QMetaObject::Connection m_permission;
    int m_frameHandle = 0;
    quint64 m_shownSerial = ~quint64(0);
};
