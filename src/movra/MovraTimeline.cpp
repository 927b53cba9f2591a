#include "MovraTimeline.h"

#include "StudioContext.h"
#include "MovraTimelineConfirm.h"
#include "MovraTimelineEdit.h"
#include "model/ProjectStore.h"
#include "global/ButtonTouch.h"
#include "global/ScrollSwipePhysics.h"
#include "platform/Picture.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>
#include <utility>

Q_LOGGING_CATEGORY(lcTimeline, "vidora.timeline")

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
        if (m_studio) m_studio->wait(false);
        m_studio = nullptr;
    }

private:
    StudioContext* m_studio;
};
} // namespace

MovraTimeline::MovraTimeline(QQuickItem* parent) : MovraComponent(parent) {}

MovraTimeline::~MovraTimeline() {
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
    for (int handle : m_handles)
        studio->pointer().unlisten(handle);
    m_handles.clear();
    if (mcContThmb) {
        m_handles.push_back(studio->pointer().listen(mcContThmb, PointerKind::Press,
                                                    [this](const PointerEvent&) { onClickTimelineDown(); }));
        m_handles.push_back(studio->pointer().listen(mcContThmb, PointerKind::Release,
                                                    [this](const PointerEvent& e) { onClickTimeline(e); }));
        // Heard after the strip's own release: a touch that ended anywhere is over.
        m_handles.push_back(studio->pointer().listen(nullptr, PointerKind::Release,
                                                    [this](const PointerEvent&) { m_touchOnStrip = false; }));
    }
    if (mcImgEdit) {
        if (mcImgEdit->btnDelete) mcImgEdit->btnDelete->init([this](const QVariant&) { clickDeleteImg(); });
        if (mcImgEdit->btnDuplicate)
            mcImgEdit->btnDuplicate->init([this](const QVariant&) { clickDuplicateImg(); });
        if (MovraTimelineConfirm* confirm = mcImgEdit->mcConfirm) {
            if (confirm->btnOK) confirm->btnOK->init([this](const QVariant&) { clickAcceptDeleteOK(); });
            if (confirm->btnCancel)
                confirm->btnCancel->init([this](const QVariant&) { clickAcceptDeleteCancel(); });
            confirm->setQuestion(studio->localText().getTekst(QStringLiteral("alert_delete_frame")));
        }
    }
    hidePanels();
    scrl.setPlacedListener([this] {
        if (editPanelShown()) placeEditPanel();
    });
    scrl.init(mcContThmb, mcContThmb, mcMask, {}, PITCH);
    if (!m_frameHandle) m_frameHandle = studio->addFrameListener([this] {
        if (scrl.currentX() != m_decodedAt) updateDecoded();
    });
}

void MovraTimeline::showTimeline() {
    setVisible(true);
}
void MovraTimeline::hideTimeline() {
    setVisible(false);
}

std::vector<int> MovraTimeline::thumbIds() const {
    std::vector<int> ids;
    ids.reserve(aThumb.size());
    for (const Thumb& thumb : aThumb)
        ids.push_back(thumb.id);
    return ids;
}

bool MovraTimeline::editPanelShown() const {
    return mcImgEdit && mcImgEdit->isVisible();
}

bool MovraTimeline::confirmShown() const {
    return mcImgEdit && mcImgEdit->mcConfirm && mcImgEdit->mcConfirm->isVisible();
}

void MovraTimeline::hidePanels() {
    if (!mcImgEdit) return;
    mcImgEdit->setVisible(false);
    if (mcImgEdit->mcConfirm) mcImgEdit->mcConfirm->setVisible(false);
}

// Thumbnails.

Picture* MovraTimeline::makePicture(const QImage& picture) {
    Picture* img = nullptr;
    if (thumbComponent) {
        QQmlContext* context = qmlContext(this) ? qmlContext(this) : thumbComponent->creationContext();
        QObject* made = thumbComponent->beginCreate(context);
        img = qobject_cast<Picture*>(made);
        if (img) {
            img->setParent(mcContThmb);
            img->setParentItem(mcContThmb);
            img->setImage(picture);
            thumbComponent->completeCreate();
        } else {
            qCWarning(lcTimeline) << "thumbnail component does not make a Picture:"
                                  << thumbComponent->errorString();
            if (made) thumbComponent->completeCreate();
            delete made;
        }
    }
    if (!img) {
        img = new Picture(mcContThmb);
        img->setSize({StudioContext::THMB_WIDTH, StudioContext::THMB_HEIGHT});
        img->setImage(picture);
    }
    // Out of view until the scroller places it.
    img->setX(-StudioContext::THMB_WIDTH);
    img->setVisible(false);
    return img;
}

void MovraTimeline::releasePicture(Picture* img) {
    img->setVisible(false);
    img->setParentItem(nullptr);
    img->clear();
    delete img;
}

void MovraTimeline::addThumbnail(int id, const QImage& picture, int index) {
    insertThumb({id, makePicture(picture), {}}, index);
}

void MovraTimeline::insertThumb(Thumb thumb, int index) {
    Picture* img = thumb.img;
    if (index == -1) {
        aThumb.push_back(std::move(thumb));
        scrl.appendItem(img);
    } else {
        const auto at = std::min<size_t>(size_t(std::max(index, -1) + 1), aThumb.size());
        aThumb.insert(aThumb.begin() + std::ptrdiff_t(at), std::move(thumb));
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
    const int count = int(aThumb.size());
    const int first = int(std::floor(-double(scrl.currentX()) / PITCH));
    const int from = std::clamp(first - DECODE_MARGIN, 0, count);
    const int to = std::clamp(first + scrl.numVisible() + 1 + DECODE_MARGIN, 0, count);
    for (int i = 0; i < count; ++i) {
        Thumb& thumb = aThumb[size_t(i)];
        if (i >= from && i < to)
            holdPixels(thumb);
        else
            releasePixels(thumb);
    }
    m_decodedAt = scrl.currentX();
}

void MovraTimeline::holdPixels(Thumb& thumb) {
    if (!thumb.img->image().isNull() || thumb.jpeg.isEmpty()) return;
    QImage pixels = m_codec.decode(thumb.jpeg);
    thumb.img->setImage(pixels.isNull() ? studio->projectStore().errorThumb() : pixels);
}

void MovraTimeline::releasePixels(Thumb& thumb) {
    if (thumb.img->image().isNull()) return;
    if (thumb.jpeg.isEmpty()) thumb.jpeg = m_codec.encode(thumb.img->image(), JpegCodec::DEFAULT_QUALITY);
    if (!thumb.jpeg.isEmpty()) thumb.img->clear(); // a picture that does not encode stays as it is
}

QImage MovraTimeline::thumbImage(int index) {
    if (index < 0 || index >= int(aThumb.size())) return {};
    const Thumb& thumb = aThumb[size_t(index)];
    if (!thumb.img->image().isNull()) return thumb.img->image();
    return m_codec.decode(thumb.jpeg);
}

void MovraTimeline::rebuildScroller() {
    scrl.clear();
    std::vector<QQuickItem*> pictures;
    pictures.reserve(aThumb.size());
    for (const Thumb& thumb : aThumb) {
        thumb.img->setVisible(false);
        pictures.push_back(thumb.img);
    }
    scrl.init(mcContThmb, mcContThmb, mcMask, std::move(pictures), PITCH);
}

void MovraTimeline::deleteThumbnailByID(int id) {
    std::vector<Thumb> kept;
    std::vector<Picture*> removed;
    for (const Thumb& thumb : aThumb) {
        if (thumb.id == id) {
            removed.push_back(thumb.img);
        } else {
            thumb.img->setX(-StudioContext::THMB_WIDTH);
            kept.push_back(thumb);
        }
    }
    const int offset = scrl.currentX() + StudioContext::THMB_WIDTH;
    scrl.clear(); // before the pictures go, so it never holds one that is gone
    aThumb = std::move(kept);
    for (Picture* img : removed)
        releasePicture(img);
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
    for (const Thumb& thumb : aThumb)
        releasePicture(thumb.img);
    aThumb.clear();
    m_decodedAt = INT_MIN;
    hidePanels();
    gFrameIndex = -1;
}

// Touches on the strip.

int MovraTimeline::getIndexByX(int x) const {
    const int i = int(std::floor(double(x) / PITCH));
    return i >= 0 && i < int(aThumb.size()) ? i : -1;
}

void MovraTimeline::onClickTimelineDown() {
    m_touchOnStrip = true;
    hidePanels();
}

void MovraTimeline::onClickTimeline(const PointerEvent& event) {
    // A finger that went down elsewhere and slid onto the strip is not a tap on it.
    if (!std::exchange(m_touchOnStrip, false)) return;
    if (scrl.isScrolled()) {
        hidePanels();
        gFrameIndex = -1;
        return;
    }
    if (!mcMask || !mcImgEdit) return;
    const double x = mcMask->mapFromItem(&studio->stage(), event.stagePos).x();
    const int index = getIndexByX(int(std::trunc(x - scrl.currentX())));
    if (index == -1) return;
    gFrameIndex = index;
    placeEditPanel();
    mcImgEdit->setVisible(true);
}

void MovraTimeline::placeEditPanel() {
    if (!mcImgEdit || !validFrameIndex()) return;
    const double thumbX = scrl.currentX() + gFrameIndex * PITCH;
    QQuickItem* panelSpace = mcImgEdit->parentItem();
    mcImgEdit->setX(panelSpace ? panelSpace->mapFromItem(mcContThmb, QPointF(thumbX + 1, 0)).x()
                               : thumbX + 1);
}

// Deleting.

void MovraTimeline::clickDeleteImg() {
    if (mcImgEdit->btnDelete) mcImgEdit->btnDelete->setState(ButtonTouch::INACTIVE);
    playPrompt(QStringLiteral("warn_delete_img"));
    if (mcImgEdit->mcConfirm) mcImgEdit->mcConfirm->setVisible(true);
}

void MovraTimeline::clickAcceptDeleteCancel() {
    if (mcImgEdit->mcConfirm && mcImgEdit->mcConfirm->btnCancel)
        mcImgEdit->mcConfirm->btnCancel->setState(ButtonTouch::INACTIVE);
    stopPrompt();
    hidePanels();
}

void MovraTimeline::clickAcceptDeleteOK() {
    if (mcImgEdit->mcConfirm && mcImgEdit->mcConfirm->btnOK)
        mcImgEdit->mcConfirm->btnOK->setState(ButtonTouch::INACTIVE);
    stopPrompt();
    hidePanels();
    studio->wait(true);
    // A few frames later, so that the overlay is drawn before the file work.
    studio->framePause().pause([this] { deleteByID(); });
}

bool MovraTimeline::validFrameIndex() const {
    return gFrameIndex >= 0 && gFrameIndex < int(aThumb.size());
}

bool MovraTimeline::timelineHolds(int id) const {
    const QJsonArray timeline = studio->projectStore().getCurrentProjectTimeline();
    return std::any_of(timeline.begin(), timeline.end(),
                       [id](const QJsonValue& v) { return v.toInt() == id; });
}

void MovraTimeline::deleteByID() {
    const WaitOff waitOff(studio);
    studio->projectStore().settle(); // a frame that could not be stored has left the strip first
    if (!validFrameIndex()) return;
    const int id = aThumb[size_t(gFrameIndex)].id;
    const bool deleted = studio->projectStore().deleteFrameByID(id);
    // The strip follows the timeline even when a file could not be removed.
    if (deleted || !timelineHolds(id)) {
        deleteThumbnailByID(id);
        emit lastFrameChanged();
    }
}

// Duplicating.

void MovraTimeline::clickDuplicateImg() {
    if (mcImgEdit->btnDuplicate) mcImgEdit->btnDuplicate->setState(ButtonTouch::INACTIVE);
    hidePanels();
    studio->wait(true);
    studio->framePause().pause([this] { duplicateImg(); });
}

void MovraTimeline::duplicateImg() {
    WaitOff waitOff(studio);
    studio->projectStore().settle(); // the source's file is there, and the strip is final
    if (!validFrameIndex()) return;
    const Thumb& source = aThumb[size_t(gFrameIndex)];
    const int sourceId = source.id;
    // The store writes the copy's files on its storage worker (a failure is announced as a lost
    // frame); a frame whose file is gone (it shows the error thumbnail) has nothing to copy.
    const QImage thumb = thumbImage(gFrameIndex).copy();
    const QByteArray thumbJpeg = source.jpeg;
    const int newId = studio->projectStore().duplicateFrame(sourceId, gFrameIndex, thumb, thumbJpeg);
    if (newId == 0) {
        studio->debugLine({"duplicateImg: no frame file for image", QString::number(sourceId)});
        return;
    }
    if (newId < 0) {
        waitOff.off();
        studio->alert(QStringLiteral("alert_insufficient_diskspace"), nullptr,
                              QStringLiteral("no_cancel"));
        return;
    }
    // The copy shows the very pixels of its source.
    if (thumbJpeg.isEmpty())
        addThumbnail(newId, thumb, gFrameIndex);
    else
        insertThumb({newId, makePicture(QImage()), thumbJpeg}, gFrameIndex);
    emit lastFrameChanged();
}

void MovraTimeline::playPrompt(const QString& key) {
    studio->soundPlayer().playSound(key);
}

void MovraTimeline::stopPrompt() {
    studio->soundPlayer().stopSound();
}

bool MovraTimeline::takesTouch(const QQuickItem* target) const {
    for (const QQuickItem* at = target; at; at = at->parentItem())
        if (at == mcContThmb || at == mcMask || at == static_cast<const QQuickItem*>(mcImgEdit)) return true;
    return false;
}
