#pragma once

#include "model/ImageLoadQueue.h"
#include "movra/MovraUtilLoadEvent.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class DisplayFrames;
class JpegCodec;
class Load;
class LoadSound;
class Shields;
class Texts;
class UrlFetch;

// One item of the load queue. The caller fills id, url, typ and callback; the queue sets the
// result before it calls the callback and clears callback afterwards.
struct LoadRequest {
    int id = 0;                                 // the caller's own, handed back unchanged
    QString url;                                // a file address from storage or a server address
    QString typ = QStringLiteral("object");     // "object": a picture; "sound": a sound
    std::function<void(LoadRequest&)> callback; // called when the load has ended
    // Picture: the loader holding the picture, none when the load failed. The callback takes
    // the picture out (content()) before it returns; the queue releases the rest.
    Load* ldr = nullptr;
    // Sound: the loaded bytes, kept; none when the load failed.
    std::optional<QByteArray> sound;
};

// The load queue: serves one request at a time in the order they came, each loaded on the display
// frame after its turn came (the indicator is drawn first), keeps the screen untouchable with the
// shield beneath the dialogs while it works, and sends DONE to its listeners each time it runs dry. Its
// indicator shows "Loader:" with the number still waiting and a progress bar of the current load.
class LoadQueue : public QObject, public ImageLoadQueue {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the studio")
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(QString loadingText READ loadingText NOTIFY loadingTextChanged)
    // The progress bar's width: the current load's share of BAR_WIDTH.
    Q_PROPERTY(qreal barWidth READ barWidth NOTIFY barWidthChanged)
public:
    static constexpr qreal BAR_WIDTH = 155;
    using Listener = std::function<void(const MovraUtilLoadEvent&)>;

    LoadQueue(const Texts& texts, Shields& shields, DisplayFrames& frames, QObject* parent = nullptr);
    ~LoadQueue() override;

    // The loaders, on the platform's fetch (none: every load fails) and the JPEG codec.
    void setUp(UrlFetch* fetch, JpegCodec& codec);

    void addToLoadQueue(LoadRequest request);
    // DONE listeners; removing an unknown handle is harmless.
    int addDoneListener(Listener listener);
    void removeDoneListener(int handle);
    // The model's picture loads, as requests of this queue.
    void queuePicture(const QString& url, Loaded loaded) override;
    int addDrainedListener(std::function<void()> listener) override;
    void removeDrainedListener(int handle) override { removeDoneListener(handle); }

    // Requests waiting behind the current one.
    int waiting() const { return int(m_waiting.size()); }
    // Whether a request is being served now.
    bool loading() const { return m_loading; }
    bool shown() const { return m_shown; }
    QString loadingText() const { return m_loadingText; }
    qreal barWidth() const { return m_barWidth; }

signals:
    void shownChanged();
    void loadingTextChanged();
    void barWidthChanged();
    // A request begins: the indicator's blink starts again from its first frame.
    void loadStarted();

private:
    void startNext();
    void hide();
    void watchFrame();
    void beginLoad();
    void loadOver(Load* picture, std::optional<QByteArray> sound);
    void sendDone();
    void setShown(bool shown);
    void setText(const QString& text);
    void setBarWidth(qreal width);
    QString countText() const;

    const Texts& m_texts;
    Shields& m_shields;
    DisplayFrames& m_frames;
    std::unique_ptr<Load> m_picture;
    std::unique_ptr<LoadSound> m_sound;
    std::deque<LoadRequest> m_waiting;
    std::optional<LoadRequest> m_current;
    std::map<int, Listener> m_listeners;
    int m_nextListener = 1;
    int m_frameHandle = 0;
    int m_frame = 0; // frames shown since the current request began; its load starts at 2
    bool m_loading = false;
    bool m_shown = false;
    QString m_loadingText;
    qreal m_barWidth = 0;
};
