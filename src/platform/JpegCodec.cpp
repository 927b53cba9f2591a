/*
 * Converts between QImage and JPEG bytes with two TurboJPEG handles, one for each direction, made
 * once and reused by later calls. When a handle did not start it is null: encode() or peekSize()
 * then gives an empty result, and decode() gives a null picture because it asks peekSize() first.
 */
#include "JpegCodec.h"

#include <QLoggingCategory>
#include <QSysInfo>

#include <turbojpeg.h>

Q_LOGGING_CATEGORY(lcJpeg, "vidora.jpeg")

namespace {
// QImage's 32-bit formats hold 0xAARRGGBB in native byte order.
constexpr bool LITTLE = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
// On a little-endian machine 0xAARRGGBB lies in memory as B, G, R, A, hence the reversed orders.
// The X formats make the encoder skip the alpha byte.
constexpr int NATIVE_ARGB = LITTLE ? TJPF_BGRX : TJPF_XRGB;
// Decoding writes an opaque alpha byte, as Format_RGB32 requires.
constexpr int NATIVE_OPAQUE = LITTLE ? TJPF_BGRA : TJPF_ARGB;
} // namespace

JpegCodec::JpegCodec() : m_compressor(tjInitCompress()), m_decompressor(tjInitDecompress()) {
    if (!m_compressor || !m_decompressor) qCWarning(lcJpeg) << "TurboJPEG did not start:" << tjGetErrorStr();
}

JpegCodec::~JpegCodec() {
    if (m_compressor) tjDestroy(m_compressor);
    if (m_decompressor) tjDestroy(m_decompressor);
}

QByteArray JpegCodec::encode(const QImage& image, int quality) {
    if (image.isNull() || !m_compressor) return {};
    QImage pixels = image;
    // Premultiplied pixels would darken what the alpha channel hides; other formats are turned
    // into plain 32-bit pixels first.
    if (pixels.format() != QImage::Format_ARGB32 && pixels.format() != QImage::Format_RGB32)
        pixels = pixels.convertToFormat(QImage::Format_ARGB32);
    // Left null so that TurboJPEG allocates the output itself; that buffer has to be released with
    // tjFree(), after a failure too.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(m_compressor, pixels.constBits(), pixels.width(), int(pixels.bytesPerLine()),
                               pixels.height(), NATIVE_ARGB, &out, &size, TJSAMP_420, quality, 0);
    QByteArray bytes;
    if (rc == 0)
        bytes = QByteArray(reinterpret_cast<const char*>(out), qsizetype(size));
    else
        qCWarning(lcJpeg) << "encode failed:" << tjGetErrorStr2(m_compressor);
    tjFree(out);
    return bytes;
}

QSize JpegCodec::peekSize(const QByteArray& bytes) {
    // Bytes without the JPEG start are turned away here, before TurboJPEG sees them and without a
    // warning in the log.
    if (!m_decompressor || !looksLikeJpeg(bytes)) return {};
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(m_decompressor, reinterpret_cast<const unsigned char*>(bytes.constData()),
                            static_cast<unsigned long>(bytes.size()), &width, &height, &subsampling,
                            &colorspace) != 0)
        return {};
    return {width, height};
}

QImage JpegCodec::decode(const QByteArray& bytes) {
    const QSize size = peekSize(bytes);
    // The header decides the size of the allocation below, so an unreadable one ends here.
    if (!size.isValid() || size.isEmpty()) return {};
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull()) return {};
    // bytesPerLine() gives the decoder the image's real row pitch, and TJFLAG_FASTDCT trades a
    // little accuracy for speed.
    const int rc = tjDecompress2(m_decompressor, reinterpret_cast<const unsigned char*>(bytes.constData()),
                                 static_cast<unsigned long>(bytes.size()), image.bits(), size.width(),
                                 int(image.bytesPerLine()), size.height(), NATIVE_OPAQUE, TJFLAG_FASTDCT);
    // A warning (a truncated tail, for instance) still leaves a usable picture; only errors count.
    if (rc != 0 && tjGetErrorCode(m_decompressor) == TJERR_FATAL) {
        qCWarning(lcJpeg) << "decode failed:" << tjGetErrorStr2(m_decompressor);
        return {};
    }
    return image;
}

bool JpegCodec::looksLikeJpeg(const QByteArray& bytes) {
    // The size is tested first so that short or empty input is not indexed. Without the casts a
    // signed char of 0xFF would compare as -1 and never match.
    return bytes.size() >= 3 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xD8 && uchar(bytes[2]) == 0xFF;
}
