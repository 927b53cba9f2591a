#pragma once

#include <QByteArray>

#include <optional>

class Wave;

// The mix of a film's two sound tracks into one sound buffer of exactly sec seconds: the
// background looped or cut to sec and faded over its last 10 ms (silence when there is none),
// the recording cut at sec and faded over the last 10 ms of what is left (silence when there is
// none), both summed and clipped, the sum faded over its last second, and the header added.
class SoundTracksMix {
public:
    // Step by step on the toolkit, from decoded sample data (or none).
    static QByteArray mixParts(const Wave& wave, std::optional<QByteArray> background,
                               std::optional<QByteArray> recording, double sec);

    // The same result in one pass over one new buffer, from the sound buffers themselves. None
    // unless every given buffer has the layout that encode writes (a 44-byte header, then the
    // data chunk to the end; the recording in stereo 16-bit 44 100 Hz, the background in whole
    // stereo frames): the caller then decodes and takes mixParts.
    static std::optional<QByteArray> mixEncoded(const Wave& wave, const QByteArray* background,
                                                const QByteArray* recording, double sec);

    // Whether the buffer is laid out as encode writes it, with data of whole samples.
    static bool isEncodedLayout(const QByteArray& buffer);
};
