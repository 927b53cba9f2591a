/*
 * Runs a device camera in a capture session whose sink hands over each frame; the handler keeps
 * only the newest and raises the serial, and latestFrame() converts it on demand. The session and
 * sink live as long as this object, while open() and close() swap the camera within them. Until
 * open() has succeeded, setMode(), start() and stop() do nothing.
 */
#include "CameraQt.h"

#include <QCamera>
#include <QCameraDevice>
#include <QLoggingCategory>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoSink>

Q_LOGGING_CATEGORY(lcCamera, "vidora.camera")

CameraQt::CameraQt(const QString& preferred, QObject* parent)
    : Camera(parent), m_preferred(preferred), m_session(std::make_unique<QMediaCaptureSession>()),
      m_sink(std::make_unique<QVideoSink>()) {
    m_session->setVideoSink(m_sink.get());
    connect(m_sink.get(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        m_frame = frame;
        ++m_serial;
    });
}

CameraQt::~CameraQt() {
    close();
}

QStringList CameraQt::cameraNames() const {
    QStringList names;
    for (const QCameraDevice& device : QMediaDevices::videoInputs())
        names << device.description();
    return names;
}

bool CameraQt::open(const QString& requested) {
    // The held camera goes first, so a failed lookup leaves none held.
    close();
    const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
    const QString name = requested.isEmpty() ? m_preferred : requested;
    QCameraDevice chosen;
    bool isIndex = false;
    // Text that reads as a number is only ever an index: with two cameras "1" takes the second and
    // "7" takes none, even if a camera bears that name.
    const int index = name.toInt(&isIndex);
    if (name.isEmpty())
        chosen = QMediaDevices::defaultVideoInput();
    else if (isIndex && index >= 0 && index < devices.size())
        chosen = devices[index];
    else if (!isIndex)
        for (const QCameraDevice& device : devices)
            if (device.description() == name || device.id() == name.toUtf8()) chosen = device;
    if (chosen.isNull()) return false;
    m_camera = std::make_unique<QCamera>(chosen);
    connect(m_camera.get(), &QCamera::errorOccurred, this, [this](QCamera::Error, const QString& text) {
        m_error = text;
        qCWarning(lcCamera) << "camera error:" << text;
    });
    m_session->setCamera(m_camera.get());
    return true;
}

void CameraQt::close() {
    if (!m_camera) return;
    m_camera->stop();
    // The session lets go of the camera before it is destroyed.
    m_session->setCamera(nullptr);
    m_camera.reset();
    // Without a frame, latestFrame() returns an empty picture. The serial is not reset, so the
    // next camera's first frame gets a new number and is converted afresh.
    m_frame = QVideoFrame();
    m_image = QImage();
}

QString CameraQt::activeName() const {
    return m_camera ? m_camera->cameraDevice().description() : QString();
}

void CameraQt::setQuality(int bandwidth, int quality) {
    // Qt's cameras have no bandwidth or quality knob for the live picture; the choice of mode
    // is what decides the data rate.
    Q_UNUSED(bandwidth);
    Q_UNUSED(quality);
}

void CameraQt::setMode(int width, int height, int fps) {
    if (!m_camera) return;
    const QList<QCameraFormat> formats = m_camera->cameraDevice().videoFormats();
    QList<Mode> modes;
    for (const QCameraFormat& format : formats)
        modes.append({format.resolution(), format.maxFrameRate()});
    // The modes were appended in the order of formats, so the index chosen among them also fits
    // formats.
    const int chosen = chooseMode(modes, width, height, fps);
    if (chosen >= 0) m_camera->setCameraFormat(formats[chosen]);
}

QSize CameraQt::actualSize() const {
    if (!m_camera) return {};
    // A delivered frame tells the real size; the format's resolution serves only until the first
    // one arrives.
    if (m_frame.isValid()) return m_frame.size();
    return m_camera->cameraFormat().resolution();
}

void CameraQt::start() {
    if (m_camera) m_camera->start();
}

void CameraQt::stop() {
    if (m_camera) m_camera->stop();
}

QImage CameraQt::latestFrame() {
    if (!m_frame.isValid()) return {};
    // Converts once per frame: repeated calls get the kept picture. The starting value of
    // m_imageSerial differs from m_serial, so the first frame is converted too.
    if (m_imageSerial != m_serial) {
        m_image = m_frame.toImage();
        m_imageSerial = m_serial;
    }
    return m_image;
}
