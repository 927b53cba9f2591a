#pragma once

#include <QString>

namespace vidora::test {

// A short H.264 (yuv420p) + AAC MP4 of a moving test pattern and a tone, made with ffmpeg into a
// fresh folder once per program and size; "" when ffmpeg fails.
QString testFilm(int seconds = 2, int width = 320, int height = 180);

} // namespace vidora::test
