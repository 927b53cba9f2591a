#pragma once

#include "MovraComponent.h"
#include "StudioContext.h"

#include <QImage>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class Load;
class Picture;
class TidTight;
struct LoadRequest;

// The frame player: plays the current project's frames on a full-screen picture, one per tick
// of a frame-tight timer, from a buffer of the first frames loaded through the load queue. It
// never holds the whole film: each frame is released at the tick after it was shown, and one
// more frame is loaded directly per tick.
class MovraImagePlayer : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
public:
    static constexpr int BUFFER_SIZE = 50;
    static constexpr int IMG_WIDTH = 1024;
    static constexpr int IMG_HEIGHT = 576;
    static constexpr int DISPLAY_WIDTH = 1024;
    static constexpr int DISPLAY_HEIGHT = 576;

    // One frame of the film, in timeline order.
    struct ImageEntry {
        QString url;               // the frame's JPEG file
        QImage img;                // 1024 x 576, or none (not loaded yet, or released)
        std::unique_ptr<Load> ldr; // a direct load of this frame (kept when it failed)
        bool loaded = false;       // the picture arrived; stays true after it is released
    };

    explicit MovraImagePlayer(QQuickItem* parent = nullptr);
    ~MovraImagePlayer() override;
    void setParameters(StudioContext* context) override;

    // callback: the buffer is ready (called once).
    void openPlayer(const std::vector<ProjectStore::TimelineURL>& timeline, std::function<void()> callback);
    // callback: the last frame has had its tick (called once).
    void playImages(int millisecondsPrFrame, std::function<void()> callback = nullptr);
    void closePlayer();
    void startLoadNextEmpty();

    // A picture fitted to the frame width on an opaque black 1024 x 576, centred vertically.
    static QImage getScaledImage(const QImage& picture);
    // The stand-in for a frame of the buffer that did not load (one picture, shared by all).
    QImage errorImg();
    // Grows with every open and close; results of an older playback are dropped.
    int generation() const { return m_generation; }

    // Whether the frames are being played.
    bool playing() const { return gPlaying; }
    int replayIndex = 0;
    // The buffer: one entry per frame of the opened timeline.
    const std::vector<ImageEntry>& imageList() const { return aImageList; }
    // The display picture: it shows the pixels of the entry being played, never a copy.
    QPointer<Picture> imageBitmap;
    std::function<void()> callBackPlayReady;
    std::function<void()> callBackPlayDone;
    std::unique_ptr<TidTight> replayTimer;

protected:
    void componentComplete() override;

private:
    bool gPlaying = false;
    std::vector<ImageEntry> aImageList;
    void bufferLoaded(LoadRequest& request, int generation);
    void queueDone(int generation);
    void directLoadDone(int index, Load* loader, int generation);
    void addImage(int index, const QImage& picture);
    void tick();
    void showImage(const QImage& picture);
    void releaseAll();
    void stopListening();

    int m_generation = 0;
    int m_doneListener = 0;
    // Direct loaders that have delivered: let go at the next tick, since each is still running
    // its own completion when it hands its picture over.
    std::vector<std::unique_ptr<Load>> m_spentLoaders;
    QImage m_errorImg;
};
