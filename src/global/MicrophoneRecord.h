#pragma once

#include <QByteArray>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FileOffer;
class Microphone;
class SoundChannel;
class SoundOutput;
class Stage;
class Wave;
struct PointerEvent;

// The studio's access to the microphone: choice, permission, settings, a level meter, and a
// recorder that keeps every sample as a 32-bit float (mono, 44 100 Hz) from start to stop and
// then encodes them into a mono 16-bit WAV. The recording starts with the sample captured at the
// moment of start: the delay of the device's input path is measured and cut off its start.
class MicrophoneRecord {
public:
    using ReadyCallback = std::function<void(bool ready)>;
    // The level meter: each display frame while the input is open, show is told the bar's
    // width, wi at full level (never below one hundredth of it).
    struct Meter {
        std::function<void(double width)> show;
        int wi = 0; // the bar's full width
    };
    static inline const QString fileName = QStringLiteral("test.wav");
    // The samples the activity level is taken from: one display frame's worth.
    static constexpr int LEVEL_SAMPLES = 44100 / 60;

    // device: the platform's microphone, none when the device has no microphone support. stage:
    // the display root whose frames run the meter. output: where playBack plays.
    MicrophoneRecord(Microphone* device, Stage* stage, SoundOutput* output, ReadyCallback callBackReady,
                     std::optional<Meter> oVU = std::nullopt, int rate = 44, int gain = 0);
    ~MicrophoneRecord();
    MicrophoneRecord(const MicrophoneRecord&) = delete;
    MicrophoneRecord& operator=(const MicrophoneRecord&) = delete;

    QStringList names() const;
    QString active() const;
    void select(int index = -1);
    // Opens the microphone's input ahead of a recording (for the meter, and so that the device
    // path is running when the recording starts); false when it does not open.
    bool listen();
    // False when the microphone's input cannot be opened; nothing is recorded then.
    bool start();
    void stop();
    std::optional<QByteArray> data() const { return m_wav; }
    QByteArray rawData() const;
    static QByteArray encodeFromRaw(const float* samples, qsizetype count);
    static QByteArray encodeFromRaw(const std::vector<float>& samples) {
        return encodeFromRaw(samples.data(), qsizetype(samples.size()));
    }
    void save(const PointerEvent& event);
    int playBack();
    void stopPlayBack();
    void clean();
    void destroy();

    bool isReady() const { return m_ready; }
    bool isRecording() const { return m_recording; }
    // The microphone's activity level 0..100: the loudest of the last display frame's samples.
    int activityLevel() const;
    // The meter's step of one display frame.
    void updateMeter();
    bool meterRunning() const { return m_meterHandle != 0; }
    // The input delay cut off the start of the last recording, in milliseconds (negative: the
    // device started capturing after the start, and silence stands in for the gap).
    double lastLatencyMs() const { return m_lastLatencyMs; }
    // Called when the microphone goes away while its input is open.
    std::function<void()> callBackLost;
    void setFileOffer(FileOffer* offer) { m_fileOffer = offer; }

    Microphone* mic;
    std::optional<Meter> oVU;
    int gGain;
    int gRate;
    ReadyCallback callBackReady;

private:
    void permissionStep();
    void setReady();
    void report(bool ready);
    void onSamples(const float* samples, qsizetype count);
    void startMeter();
    void stopMeter();
    void alignStart();

    Stage* m_stage;
    SoundOutput* m_output;
    FileOffer* m_fileOffer = nullptr;
    std::unique_ptr<Wave> wavSnd;
    std::shared_ptr<SoundChannel> playChannel;
    QMetaObject::Connection m_permission;
    QMetaObject::Connection m_lost;
    bool m_ready = false;
    bool m_recording = false;
    int m_meterHandle = 0;
    // The recorder: the samples from start to stop, the index of the first of them in the
    // input stream, the moment of start, and the WAV made at stop.
    std::vector<float> m_store;
    qint64 m_firstIndex = 0;
    qint64 m_startNs = 0;
    std::optional<QByteArray> m_wav;
    double m_lastLatencyMs = 0;
    std::array<float, LEVEL_SAMPLES> m_recent{};
    int m_recentAt = 0;
};
