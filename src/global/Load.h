#pragma once

#include <QImage>
#include <QString>

#include <functional>

class JpegCodec;
class UrlFetch;

// The picture loader: loads a picture from a file or HTTP address, JPEG through the frame codec
// and other formats through Qt, and reports its progress.
class Load {
public:
    // Told the share loaded, 0..1, as the load goes on (0 while the total is unknown).
    using Progress = std::function<void(qreal share)>;
    // Called once per load: with the loader holding the picture, or with none on failure.
    using Done = std::function<void(Load*)>;

    Load(UrlFetch& fetch, JpegCodec& codec, Progress progress = {});
    ~Load();
    Load(const Load&) = delete;
    Load& operator=(const Load&) = delete;

    void startLoad(const QString& url, Done done);
    // The loaded picture (shared pixels: it stays valid after the loader lets go of it).
    QImage content() const { return m_image; }
    // Lets go of the loaded picture.
    void unload() { m_image = QImage(); }
    // Drops the pending load and its handlers.
    void destroy();

    // The picture in bytes: JPEG through the codec, any other format through Qt.
    static QImage decode(const QByteArray& bytes, JpegCodec& codec);

private:
    void showProgress(qint64 loaded, qint64 total);

    UrlFetch& m_fetch;
    JpegCodec& m_codec;
    Progress m_progress;
    QImage m_image;
    int m_ticket = 0;
};
