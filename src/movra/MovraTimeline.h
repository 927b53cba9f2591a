#pragma once

#include "MovraComponent.h"
#include "TimelineFrames.h"
#include "global/ScrollSwipeManyV.h"

#include <QImage>
#include <QString>

#include <climits>
#include <vector>

class MovraTimelineEdit;
struct PointerEvent;

Q_MOC_INCLUDE("movra/MovraTimelineEdit.h")

// The strip of thumbnails along the studio page, one per frame of the current project in
// timeline order, scrolled by swiping. A tap on a thumbnail opens the edit panel over it: delete
// (after a spoken warning and a confirmation) or duplicate (the copy lands right after it).
// The strip and the project's timeline always hold the same ids in the same order.
//
// The frames are a list model that the layout shows with a list view at the scroller's offset;
// the panels' state and place are properties the layout binds to.
class MovraTimeline : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* mcMask MEMBER mcMask)
    Q_PROPERTY(QQuickItem* mcContThmb MEMBER mcContThmb)
    Q_PROPERTY(MovraTimelineEdit* mcImgEdit MEMBER mcImgEdit)
    Q_PROPERTY(TimelineFrames* frames READ frames CONSTANT)
    // Where the first thumbnail lies in the window (the scroller's offset).
    Q_PROPERTY(int offset READ offset NOTIFY offsetChanged)
    Q_PROPERTY(int pitch READ pitch CONSTANT)
    Q_PROPERTY(int decodeMargin READ decodeMargin CONSTANT)
    Q_PROPERTY(int gFrameIndex READ frameIndex NOTIFY frameIndexChanged)
    Q_PROPERTY(bool editPanelShown READ editPanelShown NOTIFY panelsChanged)
    Q_PROPERTY(bool confirmShown READ confirmShown NOTIFY panelsChanged)
    // The edit panel's x over its thumbnail, in the coordinates of the panel's parent.
    Q_PROPERTY(qreal editPanelX READ editPanelX NOTIFY editPanelXChanged)
    Q_PROPERTY(QString deleteQuestion READ deleteQuestion NOTIFY deleteQuestionChanged)
public:
    // A thumbnail and the one-pixel gap after it.
    static constexpr int PITCH = 160 + 1;

    // Thumbnails within this many pitches of the window are held decoded; the others only as
    // JPEG bytes. More than a glide moves in one display frame, so none shows before its pixels.
    static constexpr int DECODE_MARGIN = 16;

    explicit MovraTimeline(QQuickItem* parent = nullptr);
    ~MovraTimeline() override;
    void setParameters(StudioContext* context) override;

    void showTimeline();
    void hideTimeline();

    // The pixels of the entry at index, decoded again when they are not held.
    QImage thumbImage(int index);
    // Lets go of the pixels of the thumbnails far from the window.
    void updateDecoded();
    // The entry under x (in the strip's own coordinates, offset taken off), or -1.
    int getIndexByX(int x) const;

    void onClickTimelineDown();
    void onClickTimeline(const PointerEvent& event);
    // Opens the edit panel over the entry at index, as a tap on it does.
    void selectFrame(int index);
    // Closes the edit panel and its confirmation (the frame they were over may have moved).
    void closePanels() { hidePanels(); }
    void clickDeleteImg();
    void clickDuplicateImg();
    void clickAcceptDeleteOK();
    void clickAcceptDeleteCancel();
    void deleteByID();
    void duplicateImg();

    TimelineFrames* frames() { return &m_frames; }
    std::vector<int> thumbIds() const { return m_frames.ids(); }
    ScrollSwipeManyV& scroller() { return scrl; }
    int offset() const { return scrl.currentX(); }
    int pitch() const { return PITCH; }
    int decodeMargin() const { return DECODE_MARGIN; }
    int frameIndex() const { return gFrameIndex; }
    bool editPanelShown() const { return m_editShown; }
    bool confirmShown() const { return m_confirmShown; }
    qreal editPanelX() const { return m_editX; }
    QString deleteQuestion() const { return m_deleteQuestion; }

    QQuickItem* mcMask = nullptr;
    QQuickItem* mcContThmb = nullptr;
    MovraTimelineEdit* mcImgEdit = nullptr;

protected:
    void componentComplete() override;

private:
    // The strip follows its frames: a row in (appended as the newest, or inserted), a row out,
    // a row moved, all of them anew.
    void rowsIn(int row);
    void rowOut();
    void rowsMovedOrReset(bool reset);
    void rebuildScroller();
    // Puts the offset back where it was before the strip changed, within the bounds a release
    // would settle it to, so that the next tap does not move the strip.
    void keepView(int offset);
    // Tells the layout where the scroller put the strip, and keeps the edit panel over its
    // thumbnail.
    void placed();
    // Over the thumbnail at gFrameIndex, wherever the strip has moved it.
    void placeEditPanel();
    void showPanels(bool edit, bool confirm);
    void hidePanels() { showPanels(false, false); }
    void setFrameIndex(int index);
    bool validFrameIndex() const;
    // The spoken warning of the delete button, through the controller's prompt player.
    void playPrompt(const QString& key);
    void stopPrompt();

    TimelineFrames m_frames;
    int m_frameHandle = 0;
    int m_decodedAt = INT_MIN;   // the offset updateDecoded last worked for
    int m_shownOffset = INT_MIN; // the offset the layout was last told
    ScrollSwipeManyV scrl;
    std::vector<int> m_handles;
    bool m_touchOnStrip = false;
    int gFrameIndex = -1;
    bool m_editShown = false;
    bool m_confirmShown = false;
    qreal m_editX = 0;
    QString m_deleteQuestion;

public:
    // Whether a touch on target is the strip's (its thumbnails, its mask, its edit bubble).
    bool takesTouch(const QQuickItem* target) const;

signals:
    // The film's last frame may be another one now (a frame was deleted or copied).
    void lastFrameChanged();
    void offsetChanged();
    void frameIndexChanged();
    void panelsChanged();
    void editPanelXChanged();
    void deleteQuestionChanged();
};
