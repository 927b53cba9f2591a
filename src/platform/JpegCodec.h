#pragma once

#include <QByteArray>
#include <QImage>

// JPEG encoding and decoding of frames and thumbnails on TurboJPEG. One codec is created at
// start-up and used on the UI thread only (its handles are not shared between threads).
class JpegCodec {
public:
    static constexpr int DEFAULT_QUALITY = 80;

    JpegCodec();
    ~JpegCodec();
    JpegCodec(const JpegCodec&) = delete;
    JpegCodec& operator=(const JpegCodec&) = delete;

    // The bytes of a JPEG file of the picture. The pixels are read as 32-bit ARGB values and the
    // alpha channel is ignored, so a transparent pixel keeps the colour it carries. Empty for a
    // null picture or when the encoder fails.
    QByteArray encode(const QImage& image, int quality = DEFAULT_QUALITY);
    // The picture of a JPEG file as opaque 32-bit pixels; null when the bytes are not a JPEG
    // file that decodes.
    QImage decode(const QByteArray& bytes);
    // The width and height in the file's header, or an invalid size.
    QSize peekSize(const QByteArray& bytes);
    // Whether the bytes start like a JPEG file (the SOI marker).
    static bool looksLikeJpeg(const QByteArray& bytes);

private:
    void* m_compressor = nullptr;
    void* m_decompressor = nullptr;
};
