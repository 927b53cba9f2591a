#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

// The queue the model loads its pictures through: one at a time, in the order asked, with the
// progress shown by whoever implements it (the screen kit's load queue).
class ImageLoadQueue {
public:
    // The picture, or none when the load failed.
    using Loaded = std::function<void(const std::optional<QImage>& picture)>;

    virtual ~ImageLoadQueue() = default;
    virtual void queuePicture(const QString& url, Loaded loaded) = 0;
    // Called each time the queue has run dry; the handle removes it (an unknown one is harmless).
    virtual int addDrainedListener(std::function<void()> listener) = 0;
    virtual void removeDrainedListener(int handle) = 0;
};
