/*
 * Keeps the strip of thumbnails in step with the project's timeline and handles taps, deletion and
 * duplication on it. The frame list holds the pictures, the scroller holds the position, and
 * gFrameIndex names the frame that the edit panel works on. The list is changed first and the
 * scroller rebuilt from its count, after which keepView restores the position. File work runs
 * after a short pause behind the wait overlay, so the index is checked again when it starts. A
 * display-frame listener lets go of pictures far from the window as the strip moves.
 */
#include "MovraTimeline.h"

#include "MovraTimelineConfirm.h"
#include "MovraTimelineEdit.h"
#include "StudioContext.h"
#include "global/ButtonTouch.h"
#include "global/ScrollSwipePhysics.h"
#include "model/ProjectStore.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <utility>

// Row positions and tap positions are both worked out from PITCH, so it has to match the thumbnail
// width plus one pixel.
static_assert(MovraTimeline::PITCH == StudioContext::THMB_WIDTH + 1);

namespace {
// The wait overlay comes off however the deferred work ends.
class WaitOff {
public:
    explicit WaitOff(StudioContext* studio) : m_studio(studio) {}
    ~WaitOff() { off(); }
    WaitOff(const WaitOff&) = delete;
    WaitOff& operator=(const WaitOff&) = delete;
    // Now, before an alert puts its own screener up.
    void off() {
        // The pointer is cleared afterwards, so the destructor does nothing after an early off()
        // and cannot remove a wait overlay put up since.
        if (m_studio) m_studio->wait(false);
        m_studio = nullptr;
    }

private:
    StudioContext* m_studio;
};
} // namespace

MovraTimeline::MovraTimeline(QQuickItem* parent) : MovraComponent(parent) {
    scrl.setPlacedListener([this] { placed(); });
}

MovraTimeline::~MovraTimeline() {
    // Taken off first, so that no placement calls back into a strip that is being torn down.
    scrl.setPlacedListener(nullptr);
    if (studio && m_frameHandle) studio->removeFrameListener(m_frameHandle);
    if (studio)
        for (int handle : m_handles)
            studio->pointer().unlisten(handle);
}

void MovraTimeline::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}

void MovraTimeline::setParameters(StudioContext* context) {
    MovraComponent::setParameters(context);
    // A repeated call would otherwise leave the old listeners in place, and a tap would be handled
    // twice.
    for (int handle : m_handles)
        studio->pointer().unlisten(handle);
    m_handles.clear();
    if (mcContThmb) {
        m_handles.push_back(studio->pointer().listen(mcContThmb, PointerKind::Press,
                                                     [this](const PointerEvent&) { onClickTimelineDown(); }));
        m_handles.push_back(studio->pointer().listen(mcContThmb, PointerKind::Release,
                                                     [this](const PointerEvent& e) { onClickTimeline(e); }));
        // Heard after the strip's own release: a touch that ended anywhere is over.
        m_handles.push_back(studio->pointer().listen(
            nullptr, PointerKind::Release, [this](const PointerEvent&) { m_touchOnStrip = false; }));
    }
    if (mcImgEdit) {
        if (mcImgEdit->btnDelete) mcImgEdit->btnDelete->init([this](const QVariant&) { clickDeleteImg(); });
        if (mcImgEdit->btnDuplicate)
            mcImgEdit->btnDuplicate->init([this](const QVariant&) { clickDuplicateImg(); });
        if (MovraTimelineConfirm* confirm = mcImgEdit->mcConfirm) {
            if (confirm->btnOK) confirm->btnOK->init([this](const QVariant&) { clickAcceptDeleteOK(); });
            if (confirm->btnCancel)
                confirm->btnCancel->init([this](const QVariant&) { clickAcceptDeleteCancel(); });
        }
    }
    const QString question = studio->localText().getTekst(QStringLiteral("alert_delete_frame"));
    if (question != m_deleteQuestion) {
        m_deleteQuestion = question;
        emit deleteQuestionChanged();
    }
    m_frames.setErrorPicture(studio->projectStore().errorThumb());
    hidePanels();
    scrl.init(mcContThmb, mcContThmb, mcMask, m_frames.count(), PITCH);
    // Moves within one display frame are gathered into one update, and a resting strip costs only
    // a comparison.
    if (!m_frameHandle)
        m_frameHandle = studio->addFrameListener([this] {
            if (scrl.currentX() != m_decodedAt) updateDecoded();
        });
}

void MovraTimeline::showTimeline() {
    setVisible(true);
}
void MovraTimeline::hideTimeline() {
    setVisible(false);
}

void MovraTimeline::showPanels(bool edit, bool confirm) {
    confirm = confirm && edit; // the confirmation is part of the edit panel
    if (edit == m_editShown && confirm == m_confirmShown) return;
    m_editShown = edit;
    m_confirmShown = confirm;
    // The row is marked only while the edit panel is open; -1 clears the mark, though gFrameIndex
    // may still name a frame.
    m_frames.setSelectedRow(edit ? gFrameIndex : -1);
    emit panelsChanged();
}

void MovraTimeline::setFrameIndex(int index) {
    if (index == gFrameIndex) return;
    gFrameIndex = index;
    if (m_editShown) m_frames.setSelectedRow(index);
    emit frameIndexChanged();
}

void MovraTimeline::placed() {
    if (scrl.currentX() != m_shownOffset) {
        m_shownOffset = scrl.currentX();
        emit offsetChanged();
    }
    // The open edit panel has to travel with its thumbnail as the strip scrolls.
    if (m_editShown) placeEditPanel();
}

// Thumbnails.

void MovraTimeline::addThumbnail(int id, const QImage& picture, int index) {
    insertThumb(id, picture, {}, index);
}

void MovraTimeline::insertThumb(int id, const QImage& pixels, const QByteArray& jpeg, int index) {
    // An index names the frame to insert after: 2 puts the new one in row 3, while -1 means the
    // end of the strip, not its start.
    if (index == -1) {
        m_frames.insert(m_frames.count(), id, pixels, jpeg);
        scrl.append();
    } else {
        m_frames.insert(std::max(index, -1) + 1, id, pixels, jpeg);
        // Keep the view: everything after index moves one pitch to the right.
        const int offset = scrl.currentX();
        rebuildScroller();
        keepView(offset);
    }
    m_decodedAt = INT_MIN;
    updateDecoded();
    hidePanels();
}

// Pixels near the window.

void MovraTimeline::updateDecoded() {
    const int count = m_frames.count();
    // The strip moves left as it scrolls, so an offset of -3 * PITCH makes row 3 the first in
    // view. The extra 1 below covers a row cut by the window's edge, and clamping keeps the range
    // valid near both ends and for an empty strip.
    const int first = int(std::floor(-double(scrl.currentX()) / PITCH));
    const int from = std::clamp(first - DECODE_MARGIN, 0, count);
    const int to = std::clamp(first + scrl.numVisible() + 1 + DECODE_MARGIN, 0, count);
    m_frames.letGoOutside(from, to);
    m_decodedAt = scrl.currentX();
}

QImage MovraTimeline::thumbImage(int index) {
    return m_frames.picture(index);
}

void MovraTimeline::rebuildScroller() {
    // Takes its length from m_frames, so the list must already hold the change. The offset has to
    // be read before this call and restored with keepView.
    scrl.clear();
    scrl.init(mcContThmb, mcContThmb, mcMask, m_frames.count(), PITCH);
}

void MovraTimeline::deleteThumbnailByID(int id) {
    // Later frames lose one PITCH of position and the strip moves right by THMB_WIDTH, one pixel
    // less, so they stay almost where they were. Frames before the deleted one move right to fill
    // the gap, unless settling at an end changes the offset.
    const int offset = scrl.currentX() + StudioContext::THMB_WIDTH;
    m_frames.remove(id);
    rebuildScroller();
    keepView(offset);
    updateDecoded();
}

void MovraTimeline::keepView(int offset) {
    const int maskWidth = mcMask ? int(std::trunc(mcMask->width())) : 0;
    scrl.setCurrentX(ScrollSwipePhysics::settleStrip(offset, scrl.totalWidth(), maskWidth));
}

void MovraTimeline::clearTimeline() {
    scrl.clear();
    m_frames.clear();
    placed();
    // A real offset does not equal INT_MIN, so the next display frame runs updateDecoded even if
    // the strip has not moved.
    m_decodedAt = INT_MIN;
    hidePanels();
    setFrameIndex(-1);
}

// Touches on the strip.

int MovraTimeline::getIndexByX(int x) const {
    // Rounding down matters left of the strip: -5 gives -1 and is refused, where plain integer
    // division would give 0 and pick the first frame.
    const int i = int(std::floor(double(x) / PITCH));
    return i >= 0 && i < m_frames.count() ? i : -1;
}

void MovraTimeline::onClickTimelineDown() {
    m_touchOnStrip = true;
    hidePanels();
}

void MovraTimeline::onClickTimeline(const PointerEvent& event) {
    // A finger that went down elsewhere and slid onto the strip is not a tap on it.
    if (!std::exchange(m_touchOnStrip, false)) return;
    // The touch was a drag, so it selects nothing and drops the earlier selection.
    if (scrl.isScrolled()) {
        hidePanels();
        setFrameIndex(-1);
        return;
    }
    if (!mcMask || !mcImgEdit) return;
    // The stage position is turned into window coordinates, and taking off the offset gives the
    // place on the strip: x 50 with the strip at -200 is strip position 250.
    const double x = mcMask->mapFromItem(&studio->stage(), event.stagePos).x();
    selectFrame(getIndexByX(int(std::trunc(x - scrl.currentX()))));
}

void MovraTimeline::selectFrame(int index) {
    if (index < 0 || index >= m_frames.count()) return;
    setFrameIndex(index);
    // Placed before it is shown, since placed() moves the panel only while it is open and it would
    // otherwise appear at its previous frame.
    placeEditPanel();
    showPanels(true, false);
}

void MovraTimeline::placeEditPanel() {
    if (!validFrameIndex()) return;
    const double thumbX = scrl.currentX() + gFrameIndex * PITCH;
    QQuickItem* panelSpace = mcImgEdit ? mcImgEdit->parentItem() : nullptr;
    const qreal x = panelSpace && mcContThmb ? panelSpace->mapFromItem(mcContThmb, QPointF(thumbX + 1, 0)).x()
                                             : thumbX + 1;
    if (x == m_editX) return;
    m_editX = x;
    emit editPanelXChanged();
}

// Deleting.

void MovraTimeline::clickDeleteImg() {
    if (mcImgEdit && mcImgEdit->btnDelete) mcImgEdit->btnDelete->setState(ButtonTouch::INACTIVE);
    playPrompt(QStringLiteral("warn_delete_img"));
    // Passing the present edit state keeps the confirmation from opening on its own if the panel
    // has closed meanwhile.
    showPanels(m_editShown, true);
}

void MovraTimeline::clickAcceptDeleteCancel() {
    if (mcImgEdit && mcImgEdit->mcConfirm && mcImgEdit->mcConfirm->btnCancel)
        mcImgEdit->mcConfirm->btnCancel->setState(ButtonTouch::INACTIVE);
    stopPrompt();
    hidePanels();
}

void MovraTimeline::clickAcceptDeleteOK() {
    if (mcImgEdit && mcImgEdit->mcConfirm && mcImgEdit->mcConfirm->btnOK)
        mcImgEdit->mcConfirm->btnOK->setState(ButtonTouch::INACTIVE);
    stopPrompt();
    hidePanels();
    studio->wait(true);
    // A few frames later, so that the overlay is drawn before the file work.
    studio->framePause().pause([this] { deleteByID(); });
}

bool MovraTimeline::validFrameIndex() const {
    return gFrameIndex >= 0 && gFrameIndex < m_frames.count();
}

bool MovraTimeline::timelineHolds(int id) const {
    const QJsonArray timeline = studio->projectStore().getCurrentProjectTimeline();
    return std::any_of(timeline.begin(), timeline.end(),
                       [id](const QJsonValue& v) { return v.toInt() == id; });
}

void MovraTimeline::deleteByID() {
    const WaitOff waitOff(studio);
    studio->projectStore().settle(); // a frame that could not be stored has left the strip first
    // Checked after settle, which can shorten the strip: index 4 of five frames is out of range
    // once one has gone.
    if (!validFrameIndex()) return;
    const int id = m_frames.idAt(gFrameIndex);
    const bool deleted = studio->projectStore().deleteFrameByID(id);
    // The strip follows the timeline even when a file could not be removed.
    if (deleted || !timelineHolds(id)) {
        deleteThumbnailByID(id);
        // Sent for a deletion at any position, not just at the end of the film.
        emit lastFrameChanged();
    }
}

// Duplicating.

void MovraTimeline::clickDuplicateImg() {
    if (mcImgEdit && mcImgEdit->btnDuplicate) mcImgEdit->btnDuplicate->setState(ButtonTouch::INACTIVE);
    hidePanels();
    // The overlay goes up now and the copying waits for the pause; the WaitOff in duplicateImg
    // takes it down on each way out.
    studio->wait(true);
    studio->framePause().pause([this] { duplicateImg(); });
}

void MovraTimeline::duplicateImg() {
    WaitOff waitOff(studio);
    studio->projectStore().settle(); // the source's file is there, and the strip is final
    if (!validFrameIndex()) return;
    const int sourceId = m_frames.idAt(gFrameIndex);
    // The store writes the copy's files on its storage worker (a failure is announced as a lost
    // frame); a frame whose file is gone (it shows the error thumbnail) has nothing to copy.
    const QImage thumb = thumbImage(gFrameIndex).copy();
    // Picture and JPEG are read before the insertion, while gFrameIndex and the list still
    // describe the source.
    const QByteArray thumbJpeg = m_frames.jpegAt(gFrameIndex);
    const int newId = studio->projectStore().duplicateFrame(sourceId, gFrameIndex, thumb, thumbJpeg);
    // The result has three cases: 0 when there is no file to copy, negative when disk space is
    // short, and otherwise the new frame's id. The strip changes only in the last case.
    if (newId == 0) {
        studio->debugLine({"duplicateImg: no frame file for image", QString::number(sourceId)});
        return;
    }
    if (newId < 0) {
        // The destructor would run only after alert() had been called, and taking the overlay off
        // then could disturb the alert's screener.
        waitOff.off();
        studio->alert(QStringLiteral("alert_insufficient_diskspace"), nullptr, QStringLiteral("no_cancel"));
        return;
    }
    // The copy shows the very pixels of its source.
    insertThumb(newId, thumbJpeg.isEmpty() ? thumb : QImage(), thumbJpeg, gFrameIndex);
    emit lastFrameChanged();
}

void MovraTimeline::playPrompt(const QString& key) {
    studio->soundPlayer().playSound(key);
}

void MovraTimeline::stopPrompt() {
    studio->soundPlayer().stopSound();
}

bool MovraTimeline::takesTouch(const QQuickItem* target) const {
    // Walks up the parents, so a touch on a button inside the edit panel counts as the strip's
    // own. A null target gives false.
    for (const QQuickItem* at = target; at; at = at->parentItem())
        if (at == mcContThmb || at == mcMask || at == static_cast<const QQuickItem*>(mcImgEdit)) return true;
    return false;
}
