#pragma once

#include "model/DecodedWave.h"
#include "model/WaveError.h"
#include "platform/SoundOutput.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class LibrarySound;

// The toolkit for uncompressed PCM sound held in memory. A sound buffer is a whole WAV file
// (44-byte header + samples); sample data is signed 16-bit little-endian PCM, channels
// interleaved, without header. Every position and length is a byte offset into sample data
// (the "Frame" operations) or a time in seconds (the "Time" operations). Operations that return
// a buffer return a new one; the others change their first argument in place.
class Wave {
public:
    explicit Wave(int channels = 2, int bits = 16, int rate = 44100, SoundOutput* output = nullptr);
    ~Wave();
    Wave(const Wave&) = delete;
    Wave& operator=(const Wave&) = delete;

    // Format.
    static QByteArray encode(const QByteArray& data, int channels = 2, int bits = 16, int rate = 44100);
    // Throws WaveError for a buffer that is not a readable WAV file.
    static DecodedWave extractFromWave(const QByteArray& buffer);
    static void decodeData(const QByteArray& bytes, DecodedWave& record);
    quint32 getNumFramesAtTime(double seconds) const;
    void extractFromSound(QByteArray& target, const LibrarySound& sound) const;

    // Editing in place. silenceAtFrame throws WaveError when start lies after end.
    void silenceAtTime(QByteArray& data, double start, double end = -1) const;
    void silenceAtFrame(QByteArray& data, qint64 start, qint64 end = -1) const;
    void fadeDownAtTime(QByteArray& data, double end, double duration = 0.001) const;
    void fadeDownAtFrame(QByteArray& data, qint64 end, qint64 count = 10) const;
    void fadeUpAtTime(QByteArray& data, double start, double duration = 0.001) const;
    void fadeUpAtFrame(QByteArray& data, qint64 start, qint64 count = 10) const;
    void pasteAtTime(QByteArray& data, const QByteArray& src, double position) const;
    void pasteAtFrame(QByteArray& data, const QByteArray& src, qint64 position) const;
    void mixAtTime(QByteArray& data, const QByteArray& src, double position) const;
    void mixAtFrame(QByteArray& data, const QByteArray& src, qint64 position) const;

    // Editing into a new buffer. loopTo* lengthens its input in place on the way.
    QByteArray loopToTime(QByteArray& data, double length) const;
    QByteArray loopToFrame(QByteArray& data, qint64 length) const;
    QByteArray sectionFromTime(const QByteArray& data, double from, double to) const;
    QByteArray sectionFromFrame(const QByteArray& data, qint64 from, qint64 to) const;
    QByteArray applyVolume(const QByteArray& data, double factor) const;
    // None unless the toolkit has two channels.
    std::optional<QByteArray> applyPan(const QByteArray& data, double left, double right) const;
    static QByteArray merge(const QByteArray& a, const QByteArray& b);
    static QByteArray mergeMultiple(const QList<QByteArray>& inputs);

    // Replay through the generated sound of the output. The started callback is called at the
    // sound's first sample request, then dropped. Without an output nothing plays and the
    // result is null.
    std::shared_ptr<SoundChannel> rePlay(const QByteArray& data, std::function<void()> onStarted = {});
    std::shared_ptr<SoundChannel> rePlayMulti(const QList<QByteArray>& tracks,
                                              std::function<void()> onStarted = {});
    // Detaches the readers and lets go of the replay data.
    void clear();

    int channels() const { return _chn; }
    int bits() const { return _bits; }
    int rate() const { return _rate; }

    // Frames per sample request of a single and of a multi-track replay.
    static constexpr int singleBlockFrames = 4096;
    static constexpr int multiBlockFrames = 8192;

    // The readers of the generated sound; public so that benchmarks drive them without an output.
    void readSound(std::vector<float>& frames);
    void readMultiSound(std::vector<float>& frames);

private:
    // Scales the samples from start to stop linearly over count bytes, rising or falling.
    void fadeRamp(QByteArray& data, qint64 start, qint64 stop, qint64 count, bool up) const;
    struct Track {
        QByteArray data;
        qsizetype position = 0;
    };

    void detachAndStop();
    void attach(GeneratedSound::Reader reader);
    bool takeStartedCallback();

    int _chn;
    int _bits;
    int _rate;
    SoundOutput* m_output;
    std::unique_ptr<GeneratedSound> replaySound;
    std::shared_ptr<SoundChannel> replayChannel;
    Track baReplay;
    QList<Track> aMultiTracks;
    std::function<void()> callBackPlayStarted;
    // Sums of a multi-track block, kept to spare an allocation per request.
    std::vector<double> m_mixLeft, m_mixRight;
    // Counts replays and clears, so that a reader notices a callback that replaced its replay.
    quint64 m_replayGeneration = 0;
};
