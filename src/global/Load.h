#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <functional>

class JpegCodec;
class UrlFetch;

// The picture loader: loads a picture from a file or HTTP address, JPEG through the frame codec
// and other formats through Qt, and shows its progress on a bar.
class Load {
public:
    // The progress bar and its full size; a bar of none shows nothing.
    struct Settings {
        QQuickItem* bar = nullptr;
        qreal width = 0;
        qreal height = 0;
    };
    // Called once per load: with the loader holding the picture, or with none on failure.
    using Done = std::function<void(Load*)>;

    Load(UrlFetch& fetch, JpegCodec& codec, Settings settings);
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
    Settings m_settings;
    QPointer<QQuickItem> m_bar;
    QImage m_image;
    int m_ticket = 0;
};
