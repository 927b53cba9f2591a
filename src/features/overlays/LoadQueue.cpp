/*
 * Serves picture and sound requests one at a time, with a text and a bar for the progress. A
 * request waits in m_waiting, becomes m_current in startNext, begins loading from a display frame
 * listener and ends in loadOver, which runs its callback and calls startNext again. When none is
 * left, the display is hidden and the done listeners are told. setUp must come first, as requests
 * without loaders end with no result.
 */
#include "LoadQueue.h"

#include "global/Load.h"
#include "global/LoadSound.h"
#include "services/DisplayFrames.h"
#include "services/Shields.h"
#include "services/Texts.h"

#include <vector>

LoadQueue::LoadQueue(const Texts& texts, Shields& shields, DisplayFrames& frames, QObject* parent)
    : QObject(parent), m_texts(texts), m_shields(shields), m_frames(frames) {}

LoadQueue::~LoadQueue() {
    if (m_frameHandle) m_frames.removeFrameListener(m_frameHandle);
}

void LoadQueue::setUp(UrlFetch* fetch, JpegCodec& codec) {
    if (fetch) {
        const auto progress = [this](qreal share) { setBarWidth(share * BAR_WIDTH); };
        m_picture = std::make_unique<Load>(*fetch, codec, progress);
        m_sound = std::make_unique<LoadSound>(*fetch, progress);
    }
    hide();
}

QString LoadQueue::countText() const {
    return m_texts.text(QStringLiteral("loader_text")) + QString::number(waiting());
}

void LoadQueue::setShown(bool shown) {
    if (shown == m_shown) return;
    m_shown = shown;
    emit shownChanged();
}

void LoadQueue::setText(const QString& text) {
    if (m_loadingText == text) return;
    m_loadingText = text;
    emit loadingTextChanged();
}

void LoadQueue::setBarWidth(qreal width) {
    if (width == m_barWidth) return;
    m_barWidth = width;
    emit barWidthChanged();
}

void LoadQueue::addToLoadQueue(LoadRequest request) {
    m_waiting.push_back(std::move(request));
    // m_loading stays true until the queue is empty, so a request added from a callback only joins
    // the line.
    if (!m_loading) {
        m_loading = true;
        startNext();
    } else {
        // The count of those waiting also grows while one is served.
        setText(countText());
    }
    m_shields.shieldBelowDialogs(true);
    setShown(true);
}

int LoadQueue::addDoneListener(Listener listener) {
    const int handle = m_nextListener++;
    m_listeners.emplace(handle, std::move(listener));
    return handle;
}

void LoadQueue::removeDoneListener(int handle) {
    m_listeners.erase(handle);
}

void LoadQueue::startNext() {
    if (m_waiting.empty()) {
        m_current.reset();
        // Cleared before the done listeners run, so a request added by one of them starts a new
        // round.
        m_loading = false;
        hide();
        sendDone();
        return;
    }
    m_current = std::move(m_waiting.front());
    m_waiting.pop_front();
    m_shields.shieldBelowDialogs(true);
    setText(countText());
    setBarWidth(0);
    emit loadStarted();
    // The load begins from the next frame callback, not here: watchFrame raises this from 1 to 2,
    // which passes its test.
    m_frame = 1;
    if (!m_frameHandle) m_frameHandle = m_frames.addFrameListener([this] { watchFrame(); });
}

void LoadQueue::watchFrame() {
    if (m_frame == 0) return;
    if (++m_frame < 2) return;
    m_frame = 0;
    // The listener goes before the load begins: a load that ends at once reaches startNext, which
    // adds a listener only when the handle is 0.
    m_frames.removeFrameListener(m_frameHandle);
    m_frameHandle = 0;
    beginLoad();
}

void LoadQueue::beginLoad() {
    if (!m_current) return;
    const QString url = m_current->url;
    if (m_current->typ == "sound") {
        if (!m_sound) return loadOver(nullptr, std::nullopt);
        m_sound->startLoad(url,
                           [this](std::optional<QByteArray> sound) { loadOver(nullptr, std::move(sound)); });
    } else {
        if (!m_picture) return loadOver(nullptr, std::nullopt);
        m_picture->startLoad(url, [this](Load* loader) { loadOver(loader, std::nullopt); });
    }
}

void LoadQueue::loadOver(Load* picture, std::optional<QByteArray> sound) {
    if (!m_current) return;
    LoadRequest& request = *m_current;
    request.ldr = picture;
    request.sound = std::move(sound);
    // Moved out so it runs once; requests it adds go to m_waiting and leave m_current, which the
    // reference points into, in place.
    const auto callback = std::move(request.callback);
    request.callback = nullptr;
    if (callback) callback(request);
    if (request.typ != "sound") {
        // The picture is unloaded right after its callback, so the callback must take what it
        // needs during the call.
        if (picture) picture->unload();
        request.ldr = nullptr;
    }
    startNext();
}

void LoadQueue::sendDone() {
    const MovraUtilLoadEvent event{MovraUtilLoadEvent::DONE, {}};
    // Listeners may add or remove others while being called, so the handles are listed first; one
    // removed meanwhile is skipped, and one added waits for the next time.
    std::vector<int> handles;
    for (const auto& [handle, listener] : m_listeners)
        handles.push_back(handle);
    for (int handle : handles) {
        auto it = m_listeners.find(handle);
        if (it == m_listeners.end()) continue;
        // The copy keeps a listener alive if it removes itself.
        const Listener listener = it->second;
        listener(event);
    }
}

void LoadQueue::hide() {
    setText(m_texts.text(QStringLiteral("loader_text")));
    m_shields.shieldBelowDialogs(false);
    setShown(false);
}

void LoadQueue::queuePicture(const QString& url, Loaded loaded) {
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

int LoadQueue::addDrainedListener(std::function<void()> listener) {
    return addDoneListener([listener = std::move(listener)](const MovraUtilLoadEvent&) {
        if (listener) listener();
    });
}
