#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Helpers for tests on the audio rig (a private PulseAudio daemon with the null sink "micfeed",
// whose monitor is the source "virtmic"): playing samples into the microphone's feed and
// reading what a recording holds.
namespace vidora::test {

// True when the test script started the rig.
bool audioRig();

// Plays mono float samples at 44 100 Hz into the sink "micfeed" through pacat, with a small
// playback buffer. The process runs until the samples have played.
std::unique_ptr<QProcess> playIntoMicrophone(const std::vector<float>& samples, int latencyMs = 5);

// A private microphone of the rig: a null sink of its own and a source that hears its monitor,
// so that tests running side by side do not hear one another. Into it goes a continuous feed
// (a QAudioSink in push mode, kept full by pump()): silence, or a tone while one is on, and single
// clicks placed so that they sound at a chosen moment. When a sample sounds is known from the
// sink's own clock of what it has played.
class MicFeed {
public:
    MicFeed();
    ~MicFeed();
    // Makes the sink and its microphone; false when the rig does not answer.
    bool create();
    // The description of the microphone that hears the feed.
    QString microphoneName() const { return m_name; }
    // Starts feeding; false when the sink is not listed or does not open.
    bool start();
    // Writes what the sink has room for; call it often (the test's wait loops do).
    void pump();
    // The moment (steady clock, ns) at which the stream sample index will sound; -1 while the
    // sink has not played anything yet.
    qint64 soundsAt(qint64 index) const;
    // A tone of hz from now on (0: silence).
    void setTone(double hz, double amplitude = 0.5) {
        m_hz = hz;
        m_amplitude = amplitude;
    }
    // Places a 2 ms click at the moment atNs; its stream index, -1 when that sample has been
    // written already.
    qint64 clickAt(qint64 atNs);
    qint64 written() const { return m_written; }

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    QString m_name;
    QStringList m_modules;
    qint64 m_written = 0;
    double m_hz = 0;
    double m_amplitude = 0.5;
    double m_phase = 0;
    qint64 m_click = -1;
};

// The steady clock of the process in nanoseconds (the clock of MicrophoneQt).
qint64 steadyNs();

// A sine of seconds at hz, amplitude a.
std::vector<float> tone(double seconds, double hz, double amplitude = 0.5);

// The frequency of a tone by its upward zero crossings over samples [from, to).
double zeroCrossingHz(const std::vector<float>& samples, qsizetype from, qsizetype to, int rate = 44100);

// The 16-bit samples of channel 0 of sample data with channels interleaved channels, as floats.
std::vector<float> channelOf(const QByteArray& pcm16, int channels);

// The first sample at or after from whose magnitude reaches threshold; -1 when there is none.
qsizetype firstLoud(const std::vector<float>& samples, float threshold, qsizetype from = 0);

} // namespace vidora::test
