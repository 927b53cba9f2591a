#pragma once

#include "MovraComponent.h"
#include "MovraUtilLoadEvent.h"
#include "model/ImageLoadQueue.h"

#include <QByteArray>
#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class Clip;
class Load;
class LoadSound;

Q_MOC_INCLUDE("platform/Clip.h")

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

// The load queue: serves one request at a time in the order they came, with a progress bar and
// the number still waiting, keeps the screen untouchable with screener 1 while it works, and
// sends DONE to its listeners each time it runs dry.
class MovraUtilLoad : public MovraComponent, public ImageLoadQueue {
    Q_OBJECT
    QML_ELEMENT
    // The progress bar's width: the current load's share of BAR_WIDTH.
    Q_PROPERTY(qreal barWidth READ barWidth NOTIFY barWidthChanged)
    Q_PROPERTY(Clip* mcAnim MEMBER mcAnim)
    Q_PROPERTY(QString loadingText READ loadingText NOTIFY textsChanged)
public:
    // Texts the layout binds to.
    QString loadingText() const { return m_loadingText; }
    qreal barWidth() const { return m_barWidth; }
    static constexpr qreal BAR_WIDTH = 155;
    using Listener = std::function<void(const MovraUtilLoadEvent&)>;

    explicit MovraUtilLoad(QQuickItem* parent = nullptr);
    ~MovraUtilLoad() override;
    void setParameters(StudioContext* context) override;

    void addToLoadQueue(LoadRequest request);
    // DONE listeners; removing an unknown handle is harmless.
    int addDoneListener(Listener listener);
    void removeDoneListener(int handle);
    // The model's picture loads, as requests of this queue.
    void queuePicture(const QString& url, Loaded loaded) override;
    int addDrainedListener(std::function<void()> listener) override;
    void removeDrainedListener(int handle) override { removeDoneListener(handle); }

    // The queue's own steps.
    void startLoadFile();
    void hideLoader();

    // Requests waiting behind the current one.
    int waiting() const { return int(aLoader.size()); }

    Clip* mcAnim = nullptr; // the indicator's frame timeline, played from frame 1 before each load

    std::deque<LoadRequest> aLoader;
    std::optional<LoadRequest> oCurrentLoad;
    // Whether a request is being loaded now.
    bool loading() const { return gLoading; }

protected:
    void componentComplete() override;

private:
    bool gLoading = false;
    void watchFrame();
    void beginLoad();
    void loadOver(Load* picture, std::optional<QByteArray> sound);
    void sendDone();
    void setText(const QString& text);
    void setBarWidth(qreal width);

    std::unique_ptr<Load> m_picture;
    std::unique_ptr<LoadSound> m_sound;
    std::map<int, Listener> m_listeners;
    int m_nextListener = 1;
    int m_frameHandle = 0;
    int m_frame = 0; // frames shown since the current request began; its load starts at 2

signals:
    void textsChanged();
    void barWidthChanged();

private:
    QString m_loadingText;
    qreal m_barWidth = 0;
};
