/*
 * Encodes drawn images with JpegCodec, decodes them again and compares sizes and sampled pixels,
 * with a tolerance because JPEG loses detail. Further tests cover transparent input, the effect of
 * the quality value on the size, and input that is empty, foreign or damaged.
 */
#include "platform/JpegCodec.h"

#include "core/TestApp.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

namespace {
// The tolerance holds for each channel alone: with 10, a red of 48 matches 38 to 58.
bool near(QColor a, QColor b, int tolerance = 10) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}
} // namespace

TEST(JpegCodecTest, RoundTripKeepsSizeAndColours) {
    vidora::test::ensureApp();
    JpegCodec codec;
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32,
                                        QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888}) {
        QImage image(1024, 576, format);
        image.fill(QColor(0x30, 0x60, 0xC0));
        // The temporary painter ends with this statement, so drawing is finished before encode
        // reads the image. Only the top left quarter is filled, and both pixels sampled below lie
        // far from its edges, where compression mixes the colours.
        QPainter(&image).fillRect(0, 0, 512, 288, QColor(0xE0, 0x40, 0x20));
        const QByteArray jpeg = codec.encode(image);
        ASSERT_TRUE(JpegCodec::looksLikeJpeg(jpeg)) << format;
        EXPECT_EQ(codec.peekSize(jpeg), QSize(1024, 576));
        const QImage back = codec.decode(jpeg);
        ASSERT_EQ(back.size(), QSize(1024, 576));
        EXPECT_EQ(back.format(), QImage::Format_RGB32);
        EXPECT_TRUE(near(back.pixelColor(100, 100), QColor(0xE0, 0x40, 0x20))) << format;
        EXPECT_TRUE(near(back.pixelColor(900, 500), QColor(0x30, 0x60, 0xC0))) << format;
        EXPECT_EQ(qAlpha(back.pixel(900, 500)), 255);
        // Qt's own reader agrees with ours.
        EXPECT_EQ(QImage::fromData(jpeg, "JPG").size(), QSize(1024, 576));
    }
}

TEST(JpegCodecTest, AlphaIsIgnoredSoATransparentFillKeepsItsColour) {
    vidora::test::ensureApp();
    JpegCodec codec;
    QImage image(160, 90, QImage::Format_ARGB32);
    // With alpha 0, blending or premultiplying would lose this light grey, so the colour must be
    // taken as stored.
    image.fill(QColor(0xF0, 0xF0, 0xF0, 0));
    EXPECT_TRUE(near(codec.decode(codec.encode(image)).pixelColor(80, 45), QColor(0xF0, 0xF0, 0xF0), 3));
}

TEST(JpegCodecTest, QualityChangesTheSize) {
    vidora::test::ensureApp();
    JpegCodec codec;
    QImage image(320, 180, QImage::Format_RGB32);
    // A varied pattern is needed, since a flat picture would shrink to much the same size at any
    // quality.
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 320; ++x)
            image.setPixel(x, y, qRgb((x * 7) & 255, (y * 13) & 255, (x * y) & 255));
    EXPECT_LT(codec.encode(image, 40).size(), codec.encode(image, JpegCodec::DEFAULT_QUALITY).size());
    EXPECT_LT(codec.encode(image).size(), codec.encode(image, 98).size());
}

TEST(JpegCodecTest, BadInputGivesNothing) {
    vidora::test::ensureApp();
    JpegCodec codec;
    EXPECT_TRUE(codec.encode(QImage()).isEmpty());
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::green);
    const QByteArray jpeg = codec.encode(small);
    // The last two are a real JPEG cut to 20 bytes, and a copy with 40 bytes zeroed after the
    // first two, so its start still looks right. The copy leaves jpeg intact for the final check.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("GIF89a"), QByteArray("\xFF\xD8\xFF", 3),
                                    jpeg.left(20), QByteArray(jpeg).replace(2, 40, QByteArray(40, '\0'))}) {
        EXPECT_TRUE(codec.decode(bytes).isNull()) << bytes.size();
    }
    // The codec is still fine afterwards.
    EXPECT_EQ(codec.decode(jpeg).size(), QSize(16, 16));
}
