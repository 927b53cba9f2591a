#pragma once

#include "Movra.h"
#include "MovraComponent.h"

#include <functional>
#include <vector>

// The frame player: plays the current project's frames on a full-screen picture, one per tick
// of a frame-tight timer, from a buffer of the first frames loaded through the load queue.
// Behaviour comes with its own change; the interface is fixed here.
class MovraImagePlayer : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
public:
    static constexpr int BUFFER_SIZE = 50;
    static constexpr int IMG_WIDTH = 1024;
    static constexpr int IMG_HEIGHT = 576;
    static constexpr int DISPLAY_WIDTH = 1024;
    static constexpr int DISPLAY_HEIGHT = 576;

    explicit MovraImagePlayer(QQuickItem* parent = nullptr) : MovraComponent(parent) {}

    // callback: the buffer is ready (called once).
    void openPlayer(const std::vector<Movra::TimelineURL>& timeline, std::function<void()> callback);
    // callback: the last frame has had its tick (called once).
    void playImages(int millisecondsPrFrame, std::function<void()> callback = nullptr);
    void closePlayer();
    void startLoadNextEmpty();

    bool gPlaying = false;
    int replayIndex = 0;

protected:
    void componentComplete() override;
};
