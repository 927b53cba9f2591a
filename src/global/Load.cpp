#include "Load.h"

#include "platform/JpegCodec.h"
#include "platform/UrlFetch.h"

Load::Load(UrlFetch& fetch, JpegCodec& codec, Settings settings)
    : m_fetch(fetch), m_codec(codec), m_settings(settings), m_bar(settings.bar) {}

Load::~Load() {
    destroy();
}

void Load::startLoad(const QString& url, Done done) {
    destroy();
    m_ticket = m_fetch.fetch(
        url, [this](qint64 loaded, qint64 total) { showProgress(loaded, total); },
        [this, done = std::move(done)](const UrlFetch::Result& result) {
            m_ticket = 0;
            m_image = result.ok ? decode(result.bytes, m_codec) : QImage();
            if (done) done(m_image.isNull() ? nullptr : this);
            // What the completion did not take is released.
            m_image = QImage();
        });
}

void Load::destroy() {
    if (m_ticket) m_fetch.cancel(m_ticket);
    m_ticket = 0;
    m_image = QImage();
}

void Load::showProgress(qint64 loaded, qint64 total) {
    if (!m_bar) return;
    const qreal share = total > 0 ? qreal(loaded) / qreal(total) : 0.0;
    m_bar->setHeight(m_settings.height);
    m_bar->setWidth(share * m_settings.width);
}

QImage Load::decode(const QByteArray& bytes, JpegCodec& codec) {
    if (JpegCodec::looksLikeJpeg(bytes)) return codec.decode(bytes);
    return QImage::fromData(bytes);
}
