/*
 * Fetches a sound's bytes and passes them on undecoded, or nullopt on failure. A new load first
 * cancels the pending one, whose ticket is the only state kept between calls.
 */
#include "LoadSound.h"

#include "platform/UrlFetch.h"

LoadSound::LoadSound(UrlFetch& fetch, Progress progress) : m_fetch(fetch), m_progress(std::move(progress)) {}

LoadSound::~LoadSound() {
    destroy();
}

void LoadSound::startLoad(const QString& url, Done done) {
    destroy();
    m_ticket = m_fetch.fetch(
        url,
        [this](qint64 loaded, qint64 total) {
            if (m_progress && total > 0) m_progress(qreal(loaded) / qreal(total));
        },
        [this, done = std::move(done)](const UrlFetch::Result& result) {
            // Cleared before done runs, so a startLoad made from inside it does not cancel this
            // finished fetch.
            m_ticket = 0;
            if (done) done(result.ok ? std::optional<QByteArray>(result.bytes) : std::nullopt);
        });
}

void LoadSound::destroy() {
    if (m_ticket) m_fetch.cancel(m_ticket);
    m_ticket = 0;
}
