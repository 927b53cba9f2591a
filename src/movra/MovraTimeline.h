#pragma once

#include "MovraComponent.h"
#include "global/ScrollSwipeManyV.h"
#include "platform/JpegCodec.h"

#include <QImage>
#include <QPointer>

#include <climits>
#include <vector>

class MovraTimelineEdit;
class Picture;
class QQmlComponent;
struct PointerEvent;

Q_MOC_INCLUDE("movra/MovraTimelineEdit.h")
Q_MOC_INCLUDE(<QQmlComponent>)

// The strip of thumbnails along the studio page, one per frame of the current project in
// timeline order, scrolled by swiping. A tap on a thumbnail opens the edit panel over it: delete
// (after a spoken warning and a confirmation) or duplicate (the copy lands right after it).
// The strip and the project's timeline always hold the same ids in the same order.
class MovraTimeline : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* mcMask MEMBER mcMask)
    Q_PROPERTY(QQuickItem* mcContThmb MEMBER mcContThmb)
    Q_PROPERTY(MovraTimelineEdit* mcImgEdit MEMBER mcImgEdit)
    // Makes one thumbnail picture; its root must be a Picture. A plain Picture without it.
    Q_PROPERTY(QQmlComponent* thumbComponent MEMBER thumbComponent)
public:
    // A thumbnail and the one-pixel gap after it.
    static constexpr int PITCH = 160 + 1;

    // Thumbnails within this many pitches of the window are held decoded; the others only as
    // JPEG bytes. More than a glide moves in one display frame, so none shows before its pixels.
    static constexpr int DECODE_MARGIN = 16;

    struct Thumb {
        int id;
        Picture* img;    // owned by the strip; holds the pixels only near the window
        QByteArray jpeg; // the thumbnail as JPEG, made when its pixels are first let go
    };

    explicit MovraTimeline(QQuickItem* parent = nullptr);
    ~MovraTimeline() override;
    void setParameters(StudioContext* context) override;

    // Appends (index -1) or inserts after the entry at index.
    void addThumbnail(int id, const QImage& picture, int index = -1);
    void clearTimeline();
    void showTimeline();
    void hideTimeline();

    // The pixels of the entry at index, decoded again when they are not held.
    QImage thumbImage(int index);
    // Holds the pixels of the thumbnails near the window and lets go of the others.
    void updateDecoded();
    // The entry under x (in the strip's own coordinates, offset taken off), or -1.
    int getIndexByX(int x) const;

    void onClickTimelineDown();
    void onClickTimeline(const PointerEvent& event);
    void clickDeleteImg();
    void clickDuplicateImg();
    void clickAcceptDeleteOK();
    void clickAcceptDeleteCancel();
    void deleteByID();
    void duplicateImg();
    // Takes the thumbnail of id out of the strip, closing the gap.
    void deleteThumbnailByID(int id);

    const std::vector<Thumb>& thumbs() const { return aThumb; }
    std::vector<int> thumbIds() const;
    ScrollSwipeManyV& scroller() { return scrl; }
    bool editPanelShown() const;
    bool confirmShown() const;

    QQuickItem* mcMask = nullptr;
    QQuickItem* mcContThmb = nullptr;
    MovraTimelineEdit* mcImgEdit = nullptr;
    QQmlComponent* thumbComponent = nullptr;
    int gFrameIndex = -1;

protected:
    void componentComplete() override;

private:
    Picture* makePicture(const QImage& picture);
    void releasePicture(Picture* img);
    void rebuildScroller();
    // Puts the offset back where it was before the strip changed, within the bounds a release
    // would settle it to, so that the next tap does not move the strip.
    void keepView(int offset);
    // Over the thumbnail at gFrameIndex, wherever the strip has moved it.
    void placeEditPanel();
    void hidePanels();
    bool timelineHolds(int id) const;
    bool validFrameIndex() const;
    // The spoken warning of the delete button, through the controller's prompt player.
    void playPrompt(const QString& key);
    void stopPrompt();

    void insertThumb(Thumb thumb, int index);
    void holdPixels(Thumb& thumb);
    void releasePixels(Thumb& thumb);

    std::vector<Thumb> aThumb;
    JpegCodec m_codec;
    int m_frameHandle = 0;
    int m_decodedAt = INT_MIN; // the offset updateDecoded last worked for
    ScrollSwipeManyV scrl;
    std::vector<int> m_handles;
    bool m_touchOnStrip = false;

public:
    // Whether a touch on target is the strip's (its thumbnails, its mask, its edit bubble).
    bool takesTouch(const QQuickItem* target) const;

signals:
    // The film's last frame may be another one now (a frame was deleted or copied).
    void lastFrameChanged();
};
