#pragma once

#include "model/ImageLoadQueue.h"

#include <QImage>
#include <QUrl>

#include <deque>
#include <utility>

// The load queue of the screen kit as the test drives it: the pictures wait until the test serves
// them, one at a time in the order asked, straight from their files.
class ManualLoadQueue : public ImageLoadQueue {
public:
    void queuePicture(const QString& url, Loaded loaded) override {
        m_queue.push_back({url, std::move(loaded)});
    }
    int addDrainedListener(std::function<void()> listener) override {
        m_drained = std::move(listener);
        return 1;
    }
    void removeDrainedListener(int) override { m_drained = {}; }
    int waiting() const { return int(m_queue.size()); }
    // Serves up to n pictures; the drained listener hears when the queue runs dry.
    void serve(int n) {
        for (; n > 0 && !m_queue.empty(); --n) {
            auto [url, loaded] = std::move(m_queue.front());
            m_queue.pop_front();
            QImage picture(QUrl(url).toLocalFile());
            loaded(picture.isNull() ? std::nullopt : std::optional<QImage>(picture));
            if (m_queue.empty()) drained();
        }
    }
    // Drops the waiting loads unserved (their asker has ended).
    void clear() { m_queue.clear(); }
    void serveAll() {
        if (m_queue.empty()) drained();
        serve(int(m_queue.size()) + 1);
        while (!m_queue.empty())
            serve(int(m_queue.size()));
    }

private:
    void drained() {
        // The listener may remove itself while it runs.
        if (std::function<void()> listener = m_drained) listener();
    }

    std::deque<std::pair<QString, Loaded>> m_queue;
    std::function<void()> m_drained;
};
