/*
 * Opens a camera, waits for permission where needed, and shows its frames in a Picture inside the
 * container. The stage's frame listener drives refreshView, which copies a frame when the serial
 * has changed. The callback receives the camera names once the view is up, or an empty list on
 * failure, and runs again for each later selectCamera.
 */
#include "Webcam.h"

#include "platform/Camera.h"
#include "platform/Picture.h"
#include "platform/Stage.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcWebcam, "vidora.webcam")

Webcam::Webcam(Camera* device, int bandwidth, int quality, int width, int height, int fps)
    : gBandwidth(bandwidth), gQuality(quality), gWidth(width), gHeight(height), gFPS(fps), m_device(device) {}

Webcam::~Webcam() {
    stop();
    QObject::disconnect(m_permission);
    // Covers a camera opened but never shown, for example while permission is pending: stop
    // returns early without a view. After a full stop m_holding is false, so the device is not
    // closed twice.
    if (m_device && m_holding) m_device->close();
}

void Webcam::start(QQuickItem* container, Callback callback) {
    mcContainer = container;
    callBack = std::move(callback);
    selectCamera();
}

void Webcam::selectCamera(const QString& name) {
    stop();
    if (!m_device) return report({});
    // Ends the wait of an earlier selection, whose answer would otherwise also call connectCamera.
    QObject::disconnect(m_permission);
    m_holding = m_device->open(name);
    if (!m_holding) return report({});
    permissionStep();
}

void Webcam::permissionStep() {
    if (m_device->permission() == Camera::Permission::Granted) return connectCamera();
    // Connected before the request is made, so an answer given during the call is not missed.
    m_permission =
        QObject::connect(m_device, &Camera::permissionChanged, m_device, [this](Camera::Permission status) {
            QObject::disconnect(m_permission);
            if (status == Camera::Permission::Granted)
                connectCamera();
            else
                report({});
        });
    if (!m_device->requestPermission()) {
        qCWarning(lcWebcam) << "camera permission request failed:" << m_device->error();
        QObject::disconnect(m_permission);
        // A request that could not be made still tries the camera; connectCamera reports an empty
        // list if the size is empty.
        connectCamera();
    }
}

void Webcam::connectCamera() {
    QStringList names;
    m_device->setQuality(gBandwidth, gQuality);
    m_device->setMode(gWidth, gHeight, gFPS);
    const QSize size = m_device->actualSize();
    Stage* stage = Stage::of(mcContainer);
    if (!mcContainer || size.isEmpty()) {
        qCWarning(lcWebcam) << "no live view:"
                            << (mcContainer ? "the camera gives no pictures" : "no container");
        return report({});
    }
    m_view = new Picture(mcContainer);
    m_view->setPosition({0, 0});
    m_view->setSize(size);
    m_device->start();
    // All bits set stands for "nothing shown yet", so the first refresh does not take a frame with
    // serial 0 for one already drawn.
    m_shownSerial = ~quint64(0);
    refreshView();
    m_stage = stage;
    if (stage) m_frameHandle = stage->addFrameListener([this] { refreshView(); });
    names = m_device->cameraNames();
    report(names);
}

void Webcam::refreshView() {
    if (!m_view || !m_device) return;
    const quint64 serial = m_device->frameSerial();
    if (serial == m_shownSerial) return;
    const QImage frame = m_device->latestFrame();
    // Returns before the serial is stored, so the same serial is tried again at the next refresh.
    if (frame.isNull()) return;
    m_shownSerial = serial;
    // 1:1: a camera that settles on another size than it first said keeps an unscaled view.
    if (m_view->size() != QSizeF(frame.size())) m_view->setSize(frame.size());
    m_view->setImage(frame);
}

QString Webcam::getActive() const {
    return m_device && m_holding ? m_device->activeName() : QString();
}

QList<int> Webcam::getActualSize() const {
    if (!m_device || !m_holding) return {0, 0};
    const QSize size = m_device->actualSize();
    return {size.width(), size.height()};
}

void Webcam::stop() {
    if (!m_view) return;
    if (m_stage) m_stage->removeFrameListener(m_frameHandle);
    m_frameHandle = 0;
    m_view->setParentItem(nullptr);
    delete m_view;
    m_view = nullptr;
    if (m_device) {
        m_device->stop();
        m_device->close();
    }
    m_holding = false;
}

void Webcam::report(const QStringList& cameras) {
    if (callBack) callBack(cameras);
}
