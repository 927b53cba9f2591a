/*
 * Feeds generated sound into a virtual microphone and measures what a recording of it holds. A
 * feed is built in two stages: pactl loads a null sink and a source on its monitor, then a Qt
 * audio sink is opened on that null sink. From then on pump() has to be called repeatedly, since
 * it both refills the buffer and takes the clock reading that soundsAt() and clickAt() rely on.
 * The free functions make float samples and examine them.
 */
#include "AudioRig.h"

#include "TestApp.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QtEndian>

#include <chrono>
#include <cmath>

namespace vidora::test {

qint64 steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct MicFeed::Impl {
    std::unique_ptr<QAudioSink> sink;
    QIODevice* io = nullptr;
    // The last reading of the sink's played time: at steady time atNs it had played playedUs.
    qint64 atNs = -1;
    qint64 playedUs = 0;
};

MicFeed::MicFeed() : d(std::make_unique<Impl>()) {}

namespace {

// Returns what pactl printed, which for load-module is the module's index, the handle needed to
// unload it. A failure or a timeout gives an empty string.
QString pactl(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    if (!process.waitForFinished(5000) || process.exitCode() != 0) return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

MicFeed::~MicFeed() {
    if (d->sink) d->sink->stop();
    d->sink.reset();
    // Unloads in reverse order, because the source hears the monitor of the sink loaded before it.
    for (auto it = m_modules.rbegin(); it != m_modules.rend(); ++it)
        pactl({QStringLiteral("unload-module"), *it});
}

bool MicFeed::create() {
    static int count = 0;
    // The process id separates programs running side by side and the counter separates feeds
    // within one: process 4321 first gets feed4321n1, with the microphone feed4321n1mic.
    const QString sink = QStringLiteral("feed%1n%2").arg(QCoreApplication::applicationPid()).arg(++count);
    m_name = sink + "mic";
    const QString sinkModule = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                      "sink_name=" + sink, "sink_properties=device.description=" + sink});
    if (sinkModule.isEmpty()) return false;
    // Noted at once, so that the destructor unloads the sink even when loading the source fails.
    m_modules << sinkModule;
    const QString sourceModule = pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                                        "master=" + sink + ".monitor", "source_name=" + m_name,
                                        "source_properties=device.description=" + m_name});
    if (sourceModule.isEmpty()) return false;
    m_modules << sourceModule;
    return waitFor(
        [this] {
            bool listed = false;
            for (const QAudioDevice& device : QMediaDevices::audioInputs())
                listed = listed || device.description() == m_name;
            return listed;
        },
        5000);
}

bool MicFeed::start() {
    if (m_name.isEmpty() && !create()) return false;
    // Dropping the three letters "mic" gives back the sink's name, which is matched against the
    // device id.
    const QByteArray sinkId = m_name.chopped(3).toUtf8();
    QAudioDevice feed;
    waitFor(
        [&] {
            for (const QAudioDevice& device : QMediaDevices::audioOutputs())
                if (device.id() == sinkId) feed = device;
            return !feed.isNull();
        },
        5000);
    if (feed.isNull()) return false;
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    d->sink = std::make_unique<QAudioSink>(feed, format);
    d->io = d->sink->start();
    if (!d->io) return false;
    pump();
    return true;
}

void MicFeed::pump() {
    if (!d->io) return;
    // The two clocks are read back to back so that they describe the same moment.
    const qint64 played = d->sink->processedUSecs();
    const qint64 now = steadyNs();
    // Until something has played, atNs stays -1 and the time conversions answer -1.
    if (played > 0) {
        d->atNs = now;
        d->playedUs = played;
    }
    // A mono float sample takes 4 bytes, so this is room in samples.
    const qint64 room = d->sink->bytesFree() / 4;
    if (room <= 0) return;
    std::vector<float> block(size_t(room), 0.f);
    for (qint64 i = 0; i < room; ++i) {
        const qint64 index = m_written + i;
        float v = 0;
        if (m_hz > 0) {
            v = float(m_amplitude * std::sin(m_phase));
            // The phase is carried from sample to sample and across calls, so the wave has no jump
            // at a block border or when the frequency changes.
            m_phase += 2 * 3.14159265358979323846 * m_hz / 44100;
        }
        // 88 samples at 44100 Hz last about 2 ms; the click replaces the tone instead of adding to
        // it.
        if (m_click >= 0 && index >= m_click && index < m_click + 88) v = 0.9f;
        block[size_t(i)] = v;
    }
    d->io->write(reinterpret_cast<const char*>(block.data()), room * 4);
    m_written += room;
}

qint64 MicFeed::soundsAt(qint64 index) const {
    if (d->atNs < 0) return -1;
    // Example: with 500000 us played at the reading, sample 44100 lies at 1 s of the stream and so
    // sounds 0.5 s after atNs.
    return d->atNs + qint64(std::llround(double(index) * 1e9 / 44100 - double(d->playedUs) * 1e3));
}

qint64 MicFeed::clickAt(qint64 atNs) {
    if (d->atNs < 0) return -1;
    // The inverse of soundsAt(): a moment 0.1 s after a reading of 500000 us gives 4410 + 22050 =
    // sample 26460.
    const qint64 index =
        qint64(std::llround(double(atNs - d->atNs) * 44100 / 1e9 + double(d->playedUs) * 44100 / 1e6));
    // A written sample can no longer change. Otherwise the new click replaces the previous one, as
    // one position is held.
    if (index < m_written) return -1;
    m_click = index;
    return index;
}

bool audioRig() {
    return qgetenv("VIDORA_AUDIO_RIG") == "1";
}

std::unique_ptr<QProcess> playIntoMicrophone(const std::vector<float>& samples, int latencyMs) {
    auto player = std::make_unique<QProcess>();
    player->start(QStringLiteral("pacat"),
                  {QStringLiteral("--playback"), QStringLiteral("--device=micfeed"), QStringLiteral("--raw"),
                   QStringLiteral("--format=float32le"), QStringLiteral("--rate=44100"),
                   QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=%1").arg(latencyMs)});
    if (!player->waitForStarted(5000)) return player;
    player->write(reinterpret_cast<const char*>(samples.data()), qint64(samples.size() * sizeof(float)));
    // Closing the channel takes effect after the pending data is written; pacat then sees the end
    // of its input.
    player->closeWriteChannel();
    return player;
}

std::vector<float> tone(double seconds, double hz, double amplitude) {
    const size_t n = size_t(std::lround(seconds * 44100));
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = float(amplitude * std::sin(2 * 3.14159265358979323846 * hz * double(i) / 44100));
    return out;
}

double zeroCrossingHz(const std::vector<float>& samples, qsizetype from, qsizetype to, int rate) {
    if (to > qsizetype(samples.size())) to = qsizetype(samples.size());
    qsizetype first = -1, last = -1;
    int crossings = 0;
    for (qsizetype i = from + 1; i < to; ++i)
        if (samples[size_t(i - 1)] < 0 && samples[size_t(i)] >= 0) {
            if (first < 0) first = i;
            last = i;
            ++crossings;
        }
    // A period needs two crossings, and n crossings span n - 1 periods: 11 crossings over 1000
    // samples at 44100 Hz give 10 * 44100 / 1000 = 441 Hz.
    if (crossings < 2) return 0;
    return double(crossings - 1) * rate / double(last - first);
}

std::vector<float> channelOf(const QByteArray& pcm16, int channels) {
    // The integer division leaves out an incomplete frame at the end.
    const qsizetype frames = pcm16.size() / (2 * channels);
    std::vector<float> out(static_cast<size_t>(frames));
    for (qsizetype i = 0; i < frames; ++i)
        out[size_t(i)] = float(qFromLittleEndian<qint16>(pcm16.constData() + 2 * channels * i)) / 32768.f;
    return out;
}

qsizetype firstLoud(const std::vector<float>& samples, float threshold, qsizetype from) {
    for (qsizetype i = from; i < qsizetype(samples.size()); ++i)
        if (std::fabs(samples[size_t(i)]) >= threshold) return i;
    return -1;
}

} // namespace vidora::test
