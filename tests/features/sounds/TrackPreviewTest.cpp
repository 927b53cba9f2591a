/*
 * Plays sounds of a real library through an output that records them, so a started channel can
 * still be asked later whether it sounds. setUp must come before play: until then play is refused
 * and the refusal goes to the error callback.
 */
#include "features/sounds/TrackPreview.h"
#include "doubles/SoundTestOutput.h"
#include "platform/SoundLibrary.h"

#include <gtest/gtest.h>

#include <QStringList>

// The picker's preview on the shipped library sounds.
TEST(TrackPreviewTest, PlaysTheCataloguesTrackOneAtATimeAndReportsOneItCannotHave) {
    SoundLibrary library(QStringLiteral(VIDORA_ASSETS_DIR) + "/sounds");
    SoundTestOutput output;
    QStringList errors;
    TrackPreview preview([&](const QString& line) { errors << line; });
    EXPECT_FALSE(preview.play(157)); // not set up yet
    preview.setUp(&library, &output);
    ASSERT_TRUE(preview.play(157));
    ASSERT_EQ(output.played.size(), 1u);
    EXPECT_EQ(output.played[0].name, "snd157");
    EXPECT_EQ(output.played[0].volume, 1.0);
    ASSERT_TRUE(preview.play(188));
    EXPECT_FALSE(output.played[0].channel->isPlaying());
    EXPECT_TRUE(output.played[1].channel->isPlaying());
    // A refused id still stops the sound before it, so a failed preview leaves nothing playing.
    EXPECT_FALSE(preview.play(152));
    EXPECT_FALSE(output.played[1].channel->isPlaying());
    EXPECT_EQ(errors, (QStringList{"sound not found id: 157", "sound not found id: 152"}));
    for (int id : {0, -151, 152, 200})
        EXPECT_FALSE(preview.sound(id)) << id;
    ASSERT_TRUE(preview.sound(196));
    EXPECT_GT(preview.sound(196)->frameCount(), 44100);
}
