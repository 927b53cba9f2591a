/*
 * Plays a list of frame files at a steady rate while holding only part of their pictures in
 * memory. openPlayer queues the first frames and reports when the load queue is done; playImages
 * then starts the timer, whose tick shows one frame, frees the one before it and starts a direct
 * load further ahead. Both ways of loading end in addImage, which fits the picture to the frame
 * and drops it if its turn has passed. replayIndex is the next frame to show, and m_generation
 * lets callbacks of a closed playback be recognised as outdated.
 */
#include "MovraImagePlayer.h"

#include "features/overlays/LoadQueue.h"
#include "global/Load.h"
#include "global/TidTight.h"
#include "model/ErrorPicture.h"
#include "platform/Picture.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

MovraImagePlayer::MovraImagePlayer(QQuickItem* parent) : MovraComponent(parent) {}

// The listener in the load queue holds a pointer to this player, so it has to go before the player
// does.
MovraImagePlayer::~MovraImagePlayer() {
    stopListening();
}

void MovraImagePlayer::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}

void MovraImagePlayer::setParameters(StudioContext* context) {
    MovraComponent::setParameters(context);
    setTransformOrigin(QQuickItem::TopLeft);
    // Both factors are 1 and the place is (0, 0) as long as the player is as big as the camera.
    setScale(qreal(DISPLAY_WIDTH) / IMG_WIDTH);
    setPosition({qreal(StudioContext::CAMERA_WIDTH - DISPLAY_WIDTH) / 2,
                 qreal(StudioContext::CAMERA_HEIGHT - DISPLAY_HEIGHT) / 2});
    // Without a platform clock there is no timer, and playImages then returns without keeping or
    // calling its callback.
    if (context->platform().clock) replayTimer = std::make_unique<TidTight>(*context->platform().clock);
    setVisible(false);
}

void MovraImagePlayer::openPlayer(const std::vector<ProjectStore::TimelineURL>& timeline,
                                  std::function<void()> callback) {
    // Closing first empties the old list and raises m_generation, so the number captured next
    // belongs to this opening alone.
    closePlayer();
    const int generation = m_generation;
    replayIndex = 0;
    callBackPlayReady = std::move(callback);
    aImageList.resize(timeline.size());
    for (size_t i = 0; i < timeline.size(); ++i)
        aImageList[i].url = timeline[i].url;
    const int buffered = std::min<int>(BUFFER_SIZE, int(aImageList.size()));
    for (int i = 0; i < buffered; ++i) {
        LoadRequest request;
        request.id = i;
        request.url = aImageList[size_t(i)].url;
        request.typ = QStringLiteral("object");
        request.callback = [this, generation](LoadRequest& done) { bufferLoaded(done, generation); };
        studio->loadQueue().addToLoadQueue(std::move(request));
    }
    m_doneListener = studio->loadQueue().addDoneListener(
        [this, generation](const MovraUtilLoadEvent&) { queueDone(generation); });
    setVisible(true);
}

void MovraImagePlayer::bufferLoaded(LoadRequest& request, int generation) {
    // A request of a closed or reopened player: its picture is left to the queue to release.
    if (generation != m_generation) return;
    if (request.id < 0 || request.id >= int(aImageList.size())) return;
    // A buffered frame that failed to load gets the error picture and counts as loaded, so
    // startLoadNextEmpty does not ask for it again.
    addImage(request.id, request.ldr ? request.ldr->content() : errorImg());
}

void MovraImagePlayer::queueDone(int generation) {
    if (generation != m_generation) return;
    studio->debugLine({QStringLiteral("all loaded")});
    stopListening();
    // The callback is moved out before it is called, so it may open or close the player, which
    // overwrites callBackPlayReady, while it is still running.
    const auto callback = std::move(callBackPlayReady);
    callBackPlayReady = nullptr;
    if (callback) callback();
}

void MovraImagePlayer::stopListening() {
    if (m_doneListener && studio) studio->loadQueue().removeDoneListener(m_doneListener);
    m_doneListener = 0;
}

void MovraImagePlayer::addImage(int index, const QImage& picture) {
    ImageEntry& entry = aImageList[size_t(index)];
    // Set even for a frame that comes too late to keep, or startLoadNextEmpty would load it once
    // more. With replayIndex at 5, frame 4 is the one on display: a late frame 4 is dropped, frame
    // 5 is still kept.
    entry.loaded = true;
    // A frame whose tick has passed is of no more use: holding it would let late frames pile up.
    if (index < replayIndex) return;
    entry.img = picture.width() == IMG_WIDTH ? picture : getScaledImage(picture);
    // The first frame is shown as soon as it arrives, so there is a picture before the timer
    // starts.
    if (index == 0) showImage(entry.img);
}

QImage MovraImagePlayer::getScaledImage(const QImage& picture) {
    QImage scaled(IMG_WIDTH, IMG_HEIGHT, QImage::Format_RGB32);
    scaled.fill(Qt::black);
    if (picture.isNull() || picture.width() <= 0) return scaled;
    // The width decides the scale, and the height is padded or cropped: 512 x 256 doubles to 1024
    // x 512 and gets black bars of 32 above and below, while 640 x 480 grows to 1024 x 768 and
    // starts at y = -96, losing 96 rows at the top and at the bottom.
    const double factor = double(IMG_WIDTH) / picture.width();
    const double scaledHeight = picture.height() * factor;
    const double y = double(std::lround((IMG_HEIGHT - scaledHeight) / 2));
    QPainter painter(&scaled);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, y, IMG_WIDTH, scaledHeight), picture);
    return scaled;
}

QImage MovraImagePlayer::errorImg() {
    if (!m_errorImg.isNull()) return m_errorImg;
    const QImage image = errorPicture(IMG_WIDTH, IMG_HEIGHT);
    m_errorImg = image;
    return m_errorImg;
}

void MovraImagePlayer::showImage(const QImage& picture) {
    if (!imageBitmap) {
        imageBitmap = new Picture(this);
        imageBitmap->setPosition({0, 0});
    }
    imageBitmap->setSize(picture.isNull() ? QSizeF(DISPLAY_WIDTH, DISPLAY_HEIGHT) : QSizeF(picture.size()));
    imageBitmap->setImage(picture);
}

void MovraImagePlayer::playImages(int millisecondsPrFrame, std::function<void()> callback) {
    if (!replayTimer) return;
    gPlaying = true;
    callBackPlayDone = std::move(callback);
    replayIndex = 0;
    replayTimer->stop();
    // One tick more than there are frames: with three frames, ticks one to three show them and the
    // fourth ends the playback, so the last frame also gets its full time.
    replayTimer->start([this] { tick(); }, uint32_t(std::max(1, millisecondsPrFrame)),
                       uint32_t(aImageList.size() + 1));
}

void MovraImagePlayer::tick() {
    if (!gPlaying) {
        replayTimer->stop();
        closePlayer();
        return;
    }
    m_spentLoaders.clear();
    if (replayIndex >= int(aImageList.size())) {
        // The last frame is not released here and stays on display until closePlayer. The playing
        // state is cleared before the callback, which may close the player or start it again.
        gPlaying = false;
        replayTimer->stop();
        const auto callback = std::move(callBackPlayDone);
        callBackPlayDone = nullptr;
        if (callback) callback();
        return;
    }
    // The display picture still shares these pixels, so they are freed only when showImage below
    // replaces them.
    if (replayIndex > 0) aImageList[size_t(replayIndex - 1)].img = QImage();
    startLoadNextEmpty();
    // A frame that is not there shows nothing: the last one's pixels are gone, and the film
    // never waits for a late frame.
    showImage(aImageList[size_t(replayIndex)].img);
    ++replayIndex;
}

// Takes the first entry that has neither arrived nor has a loader of its own. With 120 frames and
// the first 50 buffered, the tick for frame 0 starts loading frame 50 and the next tick frame 51,
// so a load has about 50 ticks to finish.
void MovraImagePlayer::startLoadNextEmpty() {
    const auto next = std::find_if(aImageList.begin(), aImageList.end(),
                                   [](const ImageEntry& entry) { return !entry.loaded && !entry.ldr; });
    if (next == aImageList.end() || !studio->platform().fetch) return;
    const int index = int(next - aImageList.begin());
    const int generation = m_generation;
    next->ldr = std::make_unique<Load>(*studio->platform().fetch, studio->jpegCodec());
    next->ldr->startLoad(
        next->url, [this, index, generation](Load* loader) { directLoadDone(index, loader, generation); });
}

void MovraImagePlayer::directLoadDone(int index, Load* loader, int generation) {
    // A failed load is not tried again: its entry keeps the load and stays unloaded.
    if (generation != m_generation || !loader) return;
    if (index < 0 || index >= int(aImageList.size())) return;
    ImageEntry& entry = aImageList[size_t(index)];
    // The picture is taken before the loader is unloaded; QImage's shared data keeps the pixels
    // alive after that.
    const QImage picture = loader->content();
    loader->unload();
    m_spentLoaders.push_back(std::move(entry.ldr));
    addImage(index, picture);
}

// Works in any state, also when nothing is open. The generation rises before the entries are
// released, so a late result of this playback fails its check, and both callbacks are dropped
// without being called.
void MovraImagePlayer::closePlayer() {
    gPlaying = false;
    if (replayTimer) replayTimer->stop();
    ++m_generation;
    stopListening();
    callBackPlayReady = nullptr;
    callBackPlayDone = nullptr;
    releaseAll();
    setVisible(false);
}

void MovraImagePlayer::releaseAll() {
    // The display picture goes first, so the pixels it shares with an entry go with the entry.
    if (imageBitmap) {
        // Deleted at once rather than later, so its hold on the pixels ends here; the next
        // showImage makes a new picture.
        imageBitmap->setParentItem(nullptr);
        delete imageBitmap;
    }
    imageBitmap = nullptr;
    // Dropping a loader cancels its load in flight.
    aImageList.clear();
    m_spentLoaders.clear();
    replayIndex = 0;
}
