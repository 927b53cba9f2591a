#pragma once

#include <QByteArray>

// A WAV file taken apart by Wave::extractFromWave.
struct DecodedWave {
    int chn = 0;       // channel count from the fmt chunk
    int rate = 0;      // sample rate from the fmt chunk
    int bit = 0;       // bits per sample from the fmt chunk
    double length = 0; // sample frames in the data chunk, not rounded
    QByteArray data;   // a copy of the data chunk's samples
};
