#include "LoadSound.h"

#include "platform/UrlFetch.h"

LoadSound::LoadSound(UrlFetch& fetch, Settings settings)
    : m_fetch(fetch), m_settings(settings), m_bar(settings.bar) {}

LoadSound::~LoadSound() {
    destroy();
}

void LoadSound::startLoad(const QString& url, Done done) {
    destroy();
    m_ticket = m_fetch.fetch(
        url,
        [this](qint64 loaded, qint64 total) {
            if (!m_bar || total <= 0) return;
            m_bar->setHeight(m_settings.height);
            m_bar->setWidth(qreal(loaded) / qreal(total) * m_settings.width);
        },
        [this, done = std::move(done)](const UrlFetch::Result& result) {
            m_ticket = 0;
            if (done) done(result.ok ? std::optional<QByteArray>(result.bytes) : std::nullopt);
        });
}

void LoadSound::destroy() {
    if (m_ticket) m_fetch.cancel(m_ticket);
    m_ticket = 0;
}
