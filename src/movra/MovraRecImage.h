#pragma once

#include "MovraComponent.h"

#include <QImage>
#include <QPointer>

#include <memory>

class Picture;
class Webcam;

// The capture screen: the live camera picture in mcVideoCont, the onion skin (the last frame)
// in mcImageCont, and the capture of a new frame from the live picture alone.
class MovraRecImage : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* mcVideoCont MEMBER mcVideoCont)
    // The onion skin's container, which holds the picture of the last frame.
    Q_PROPERTY(QQuickItem* mcImageCont MEMBER mcImageCont)
    // Whether the onion skin is shown (the menu's onion button).
    Q_PROPERTY(bool showsOnion READ showsOnion NOTIFY showsOnionChanged)
public:
    explicit MovraRecImage(QQuickItem* parent = nullptr);
    ~MovraRecImage() override;
    void setParameters(StudioContext* context) override;

    void trySetUpRecorder();
    void closeRecorder();
    void setOnionSkin(bool on);
    bool showsOnion() const { return m_showsOnion; }
    void setOnionSkinImage(const QImage& picture);
    void clearOnionImage();
    // Captures one frame; the caller has put the wait overlay up, which this takes down.
    void captureImage();

    // The frame: the content of the live-view container, unscaled, over a transparent fill.
    QImage drawFrame() const;
    // Draws a picture of the live view into the frame at its place.
    static void drawPicture(QImage& frame, const QImage& image, const QRectF& place);
    // The thumbnail of a frame: scaled to the thumbnail width, centred on black.
    static QImage makeThumbnail(const QImage& frame);

    // Grows with every change of the onion image, so that a late load does not replace a newer one.
    int onionVersion() const { return m_onionVersion; }
    QImage onionImage() const { return bmImage; }
    Webcam* camera() const { return webcam.get(); }

    QQuickItem* mcVideoCont = nullptr;
    QQuickItem* mcImageCont = nullptr;
    std::unique_ptr<Webcam> webcam;
    QImage bmImage;

signals:
    // A frame was captured and stored under imageId; thumb is its thumbnail for the strip.
    void frameCaptured(int imageId, const QImage& thumb);
    void showsOnionChanged();

protected:
    void componentComplete() override;

private:
    void onCameras(const QStringList& cameras);

    QPointer<Picture> m_onion;
    bool m_showsOnion = true;
    int m_onionVersion = 0;
};
