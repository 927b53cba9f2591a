/*
 * Fetches a picture's bytes, decodes them and lends the result to the completion callback. One
 * ticket tracks the pending fetch, so starting a load or destroying the loader cancels the one
 * before.
 */
#include "Load.h"

#include "platform/JpegCodec.h"
#include "platform/UrlFetch.h"

Load::Load(UrlFetch& fetch, JpegCodec& codec, Progress progress)
    : m_fetch(fetch), m_codec(codec), m_progress(std::move(progress)) {}

Load::~Load() {
    destroy();
}

void Load::startLoad(const QString& url, Done done) {
    destroy();
    m_ticket = m_fetch.fetch(
        url, [this](qint64 loaded, qint64 total) { showProgress(loaded, total); },
        [this, done = std::move(done)](const UrlFetch::Result& result) {
            m_ticket = 0;
            // A failed fetch and undecodable bytes both leave a null image, so done gets nullptr
            // for either. The loader must outlive done, because m_image is written after it
            // returns.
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
    if (!m_progress) return;
    // 50 of 200 bytes reports 0.25.
    m_progress(total > 0 ? qreal(loaded) / qreal(total) : 0.0);
}

QImage Load::decode(const QByteArray& bytes, JpegCodec& codec) {
    if (JpegCodec::looksLikeJpeg(bytes)) return codec.decode(bytes);
    return QImage::fromData(bytes);
}
