/*
 * Loads queued pictures and sounds one after another. addToLoadQueue() calls startLoadFile() when
 * idle; that takes the front request and waits for a frame, then beginLoad() hands it to the
 * matching loader, whose result reaches loadOver(). loadOver() runs the request's callback and
 * calls startLoadFile() again, until the queue is empty, the overlay is hidden and the listeners
 * are told. gLoading stays true through the whole run, so requests added from a callback just join
 * the end.
 */
#include "MovraUtilLoad.h"

#include "StudioContext.h"
#include "global/Load.h"
#include "global/LoadSound.h"
#include "platform/Clip.h"

#include <vector>

MovraUtilLoad::MovraUtilLoad(QQuickItem* parent) : MovraComponent(parent) {}

MovraUtilLoad::~MovraUtilLoad() {
    if (studio && m_frameHandle) studio->removeFrameListener(m_frameHandle);
}

void MovraUtilLoad::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}

void MovraUtilLoad::setParameters(StudioContext* context) {
    MovraComponent::setParameters(context);
    const Platform& platform = context->platform();
    // Without a fetcher both loaders stay null, and beginLoad() ends each request as failed. The
    // progress share scales the bar: 0.4 gives a width of 62 out of 155.
    if (platform.fetch) {
        const auto progress = [this](qreal share) { setBarWidth(share * BAR_WIDTH); };
        m_picture = std::make_unique<Load>(*platform.fetch, context->jpegCodec(), progress);
        m_sound = std::make_unique<LoadSound>(*platform.fetch, progress);
    }
    hideLoader();
}

void MovraUtilLoad::setText(const QString& text) {
    if (m_loadingText == text) return;
    m_loadingText = text;
    emit textsChanged();
}

void MovraUtilLoad::setBarWidth(qreal width) {
    if (width == m_barWidth) return;
    m_barWidth = width;
    emit barWidthChanged();
}

void MovraUtilLoad::addToLoadQueue(LoadRequest request) {
    aLoader.push_back(std::move(request));
    if (!gLoading) {
        gLoading = true;
        startLoadFile();
    } else {
        // The count of those waiting also grows while one is served.
        setText(studio->localText().getTekst(QStringLiteral("loader_text")) + QString::number(waiting()));
    }
    if (studio) studio->shieldBelowDialogs(true);
    setVisible(true);
}

int MovraUtilLoad::addDoneListener(Listener listener) {
    const int handle = m_nextListener++;
    m_listeners.emplace(handle, std::move(listener));
    return handle;
}

void MovraUtilLoad::removeDoneListener(int handle) {
    m_listeners.erase(handle);
}

void MovraUtilLoad::startLoadFile() {
    if (aLoader.empty()) {
        oCurrentLoad.reset();
        // The queue is marked idle and the overlay hidden before the listeners run, so a listener
        // may queue a request: it starts at once, and its overlay is not hidden again.
        gLoading = false;
        hideLoader();
        sendDone();
        return;
    }
    oCurrentLoad = std::move(aLoader.front());
    aLoader.pop_front();
    if (studio) studio->shieldBelowDialogs(true);
    setText(studio->localText().getTekst(QStringLiteral("loader_text")) + QString::number(waiting()));
    setBarWidth(0);
    if (mcAnim) mcAnim->gotoAndPlay(1);
    m_frame = 1;
    if (!m_frameHandle) m_frameHandle = studio->addFrameListener([this] { watchFrame(); });
}

void MovraUtilLoad::watchFrame() {
    if (m_frame == 0) return;
    // m_frame starts at 1 and reaches 2 on the first frame after the request began, which is when
    // the load starts.
    if (++m_frame < 2) return;
    m_frame = 0;
    // The handle is cleared before beginLoad(), which can finish at once when a loader is null and
    // start the next request. startLoadFile() registers a frame listener only while the handle is
    // 0, so clearing it later would stall the queue.
    studio->removeFrameListener(m_frameHandle);
    m_frameHandle = 0;
    beginLoad();
}

void MovraUtilLoad::beginLoad() {
    if (!oCurrentLoad) return;
    const QString url = oCurrentLoad->url;
    if (oCurrentLoad->typ == "sound") {
        if (!m_sound) return loadOver(nullptr, std::nullopt);
        m_sound->startLoad(url,
                           [this](std::optional<QByteArray> sound) { loadOver(nullptr, std::move(sound)); });
    } else {
        if (!m_picture) return loadOver(nullptr, std::nullopt);
        m_picture->startLoad(url, [this](Load* loader) { loadOver(loader, std::nullopt); });
    }
}

void MovraUtilLoad::loadOver(Load* picture, std::optional<QByteArray> sound) {
    if (!oCurrentLoad) return;
    LoadRequest& request = *oCurrentLoad;
    request.ldr = picture;
    request.sound = std::move(sound);
    const auto callback = std::move(request.callback);
    request.callback = nullptr;
    if (callback) callback(request);
    if (request.typ != "sound") {
        if (picture) picture->unload();
        request.ldr = nullptr;
    }
    startLoadFile();
}

void MovraUtilLoad::sendDone() {
    const MovraUtilLoadEvent event{MovraUtilLoadEvent::DONE, {}};
    // The handles are copied first because a listener may add or remove listeners while it runs:
    // with 1, 2 and 3 registered, if 1 removes 2, only 1 and 3 are called.
    std::vector<int> handles;
    for (const auto& [handle, listener] : m_listeners)
        handles.push_back(handle);
    for (int handle : handles) {
        auto it = m_listeners.find(handle);
        if (it == m_listeners.end()) continue;
        // The copy keeps the function alive when the listener removes itself during the call.
        const Listener listener = it->second;
        listener(event);
    }
}

void MovraUtilLoad::hideLoader() {
    if (studio) setText(studio->localText().getTekst(QStringLiteral("loader_text")));
    if (studio) studio->shieldBelowDialogs(false);
    setVisible(false);
}

void MovraUtilLoad::queuePicture(const QString& url, Loaded loaded) {
    LoadRequest request;
    request.url = url;
    request.callback = [loaded = std::move(loaded)](LoadRequest& done) {
        if (!loaded) return;
        if (done.ldr)
            loaded(done.ldr->content());
        else
            loaded(std::nullopt);
    };
    addToLoadQueue(std::move(request));
}

int MovraUtilLoad::addDrainedListener(std::function<void()> listener) {
    return addDoneListener([listener = std::move(listener)](const MovraUtilLoadEvent&) {
        if (listener) listener();
    });
}
