#include "MovraRecImage.h"

#include "StudioContext.h"
#include "global/DebugExtended.h"
#include "global/Webcam.h"
#include "model/ProjectStore.h"
#include "platform/Picture.h"

#include <QPainter>

#include <cmath>
#include <cstring>
#include <exception>
#include <vector>

MovraRecImage::MovraRecImage(QQuickItem* parent) : MovraComponent(parent) {}

MovraRecImage::~MovraRecImage() = default;

void MovraRecImage::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}

void MovraRecImage::setParameters(StudioContext* context) {
    MovraComponent::setParameters(context);
    setVisible(false);
}

void MovraRecImage::trySetUpRecorder() {
    try {
        webcam = std::make_unique<Webcam>(studio->platform().camera, 0, 100, StudioContext::CAMERA_WIDTH,
                                          StudioContext::CAMERA_HEIGHT, 12);
        webcam->start(mcVideoCont, [this](const QStringList& cameras) { onCameras(cameras); });
    } catch (const std::exception& e) {
        if (studio->debugConsole())
            studio->debugConsole()->error(QStringLiteral("MovraRecImage::trySetUpRecorder"), e.what());
    }
}

void MovraRecImage::onCameras(const QStringList& cameras) {
    if (cameras.isEmpty()) {
        studio->debugLine({"no camera"});
        return;
    }
    studio->debugLine({"cameras:", QString::number(cameras.size()), cameras.join(",")});
    setVisible(true);
}

void MovraRecImage::closeRecorder() {
    if (webcam) {
        webcam->stop();
        webcam.reset();
    }
    setVisible(false);
}

void MovraRecImage::setOnionSkin(bool on) {
    if (on == m_showsOnion) return;
    m_showsOnion = on;
    emit showsOnionChanged();
}

void MovraRecImage::setOnionSkinImage(const QImage& picture) {
    clearOnionImage();
    ++m_onionVersion;
    bmImage = picture;
    if (!mcImageCont || picture.isNull()) return;
    m_onion = new Picture(mcImageCont);
    m_onion->setPosition({0, 0});
    m_onion->setSize(picture.size());
    m_onion->setImage(picture);
}

void MovraRecImage::clearOnionImage() {
    ++m_onionVersion;
    if (m_onion) {
        m_onion->setParentItem(nullptr);
        delete m_onion;
    }
    m_onion = nullptr;
    bmImage = QImage();
}

QImage MovraRecImage::drawFrame() const {
    const QRectF whole(0, 0, StudioContext::CAMERA_WIDTH, StudioContext::CAMERA_HEIGHT);
    std::vector<Picture*> pictures;
    if (mcVideoCont) {
        // The container's pictures, in its own coordinates; the onion container is not part of it.
        const auto children = mcVideoCont->childItems();
        for (QQuickItem* child : children) {
            auto* picture = qobject_cast<Picture*>(child);
            if (picture && picture->isVisible() && !picture->image().isNull()) pictures.push_back(picture);
        }
    }
    // An opaque live picture that fills the frame 1:1 is the frame: its pixels are shared, not
    // copied (the camera makes a new picture for every new frame).
    if (pictures.size() == 1 && QRectF(pictures[0]->position(), pictures[0]->size()) == whole &&
        pictures[0]->image().format() == QImage::Format_RGB32 &&
        pictures[0]->image().size() == whole.size().toSize())
        return pictures[0]->image();
    QImage frame(StudioContext::CAMERA_WIDTH, StudioContext::CAMERA_HEIGHT, QImage::Format_ARGB32);
    frame.fill(QColor(0xF0, 0xF0, 0xF0, 0));
    for (Picture* picture : pictures)
        drawPicture(frame, picture->image(), QRectF(picture->position(), picture->size()));
    return frame;
}

void MovraRecImage::drawPicture(QImage& frame, const QImage& image, const QRectF& place) {
    const QPoint at = place.topLeft().toPoint();
    // An opaque camera picture shown 1:1 is copied row by row: its pixels are already what the
    // frame holds, and painting into plain ARGB goes through a slow conversion.
    if (image.format() == QImage::Format_RGB32 && place.size() == QSizeF(image.size()) &&
        QPointF(at) == place.topLeft()) {
        const QRect target = QRect(at, image.size()).intersected(frame.rect());
        for (int y = target.top(); y <= target.bottom(); ++y)
            memcpy(frame.scanLine(y) + target.left() * 4,
                   image.constScanLine(y - at.y()) + (target.left() - at.x()) * 4,
                   size_t(target.width()) * 4);
        return;
    }
    QPainter painter(&frame);
    painter.drawImage(place, image);
}

QImage MovraRecImage::makeThumbnail(const QImage& frame) {
    QImage thumb(StudioContext::THMB_WIDTH, StudioContext::THMB_HEIGHT, QImage::Format_RGB32);
    thumb.fill(Qt::black);
    if (frame.isNull()) return thumb;
    const double factor = double(StudioContext::THMB_WIDTH) / frame.width();
    const int scaledHeight = int(std::lround(frame.height() * factor));
    const int y = int(std::lround((StudioContext::THMB_HEIGHT - frame.height() * factor) / 2));
    // Qt scales premultiplied pixels directly; from plain ARGB it converts pixel by pixel on the way,
    // which takes longer than converting the copy first.
    const QImage copy =
        frame.hasAlphaChannel() ? frame.convertToFormat(QImage::Format_ARGB32_Premultiplied) : frame;
    const QImage scaled =
        copy.scaled(StudioContext::THMB_WIDTH, scaledHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&thumb);
    painter.drawImage(QPoint(0, y), scaled);
    return thumb;
}

void MovraRecImage::captureImage() {
    if (studio->film().length() >= studio->timing().MAX_NUM_FRAMES()) {
        studio->alert(QStringLiteral("alert_max_frames"), nullptr, QStringLiteral("no_cancel"));
        studio->wait(false);
        return;
    }
    if (webcam && webcam->getActive().isEmpty()) webcam->selectCamera(QStringLiteral("0"));
    const QImage frame = drawFrame();
    const QImage thumb = makeThumbnail(frame);
    // The files are written off the UI thread; the list names the frame once they are durable,
    // and a frame that cannot be stored leaves the film (and the strip) again with the disk alert.
    const int imageId = studio->film().captureFrame(thumb, frame);
    if (imageId > 0) {
        setOnionSkinImage(frame);
        emit frameCaptured(imageId, thumb);
    } else {
        studio->alert(QStringLiteral("alert_insufficient_diskspace"), nullptr, QStringLiteral("no_cancel"));
    }
    studio->wait(false);
}
