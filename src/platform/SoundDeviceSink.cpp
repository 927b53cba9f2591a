/*
 * Plays the stereo mix of a render callback on an audio device, or on a null sink when the device
 * fails. QAudioSink pulls bytes from MixStream, whose readData asks the callback for float samples
 * and converts them to the device's format. Impl owns the stream, the sink and the fallback, and
 * keeps the callback so that checkError can hand it to the null sink later. A new start first
 * stops what was running.
 */
#include "SoundDeviceSink.h"

#include "SoundLog.h"
#include "SoundNullSink.h"
#include "SoundOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// What the device reads: the mix, converted to the device's sample format.
class MixStream : public QIODevice {
public:
    MixStream(SoundSink::Render render, QAudioFormat::SampleFormat format)
        : m_render(std::move(render)), m_format(format) {}
    bool isSequential() const override { return true; }
    // The mix has no end, so a fixed 1048576 bytes is reported; a count of 0 could make the sink
    // take the stream for empty.
    qint64 bytesAvailable() const override { return 1 << 20; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        // A frame is two samples, 8 bytes as float or 4 as 16-bit. A float request of 1030 bytes
        // gives 128 frames, so 1024 bytes are written and reported.
        const qint64 bytesPerFrame = m_format == QAudioFormat::Float ? 8 : 4;
        const qint64 frames = maxSize / bytesPerFrame;
        if (frames <= 0) return 0;
        // The buffer only grows, so reads no larger than an earlier one allocate nothing here.
        if (qint64(m_scratch.size()) < 2 * frames) m_scratch.resize(size_t(2 * frames));
        m_render(m_scratch.data(), frames);
        if (m_format == QAudioFormat::Float) {
            for (qint64 i = 0; i < 2 * frames; ++i)
                m_scratch[size_t(i)] = std::clamp(m_scratch[size_t(i)], -1.f, 1.f);
            std::memcpy(data, m_scratch.data(), size_t(frames * bytesPerFrame));
        } else {
            for (qint64 i = 0; i < 2 * frames; ++i) {
                // Clamped before scaling, because summed voices can pass 1.0 and the result must
                // fit 16 bits: 1.5 becomes 1.0 and then 32767, and -1.0 gives -32767.
                const float v = std::clamp(m_scratch[size_t(i)], -1.f, 1.f) * 32767.f;
                const qint16 s = qint16(v);
                std::memcpy(data + 2 * i, &s, 2);
            }
        }
        return frames * bytesPerFrame;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    SoundSink::Render m_render;
    QAudioFormat::SampleFormat m_format;
    std::vector<float> m_scratch;
};

} // namespace

class SoundDeviceSink::Impl : public QObject {
public:
    explicit Impl(const QString& description) {
        m_device = QMediaDevices::defaultAudioOutput();
        if (!description.isEmpty()) {
            // A device matches by description or id, and the last match wins. Without a match the
            // default device stays.
            for (const QAudioDevice& device : QMediaDevices::audioOutputs())
                if (device.description() == description || device.id() == description.toUtf8())
                    m_device = device;
        }
    }
    ~Impl() override { stop(); }

    void start(Render render) {
        stop();
        m_render = std::move(render);
        m_running = true;
        if (m_device.isNull()) {
            qCWarning(lcSound) << "no audio output device, sound goes to the null sink";
            startNull();
            return;
        }
        QAudioFormat format;
        format.setSampleRate(SoundOutput::rate);
        format.setChannelCount(2);
        format.setSampleFormat(QAudioFormat::Float);
        if (!m_device.isFormatSupported(format)) format.setSampleFormat(QAudioFormat::Int16);
        m_stream = std::make_unique<MixStream>(m_render, format.sampleFormat());
        m_stream->open(QIODevice::ReadOnly);
        m_sink = std::make_unique<QAudioSink>(m_device, format);
        // The backend's own buffer size: smaller ones can stall PulseAudio's start (it waits
        // for a prebuffer that the pulled periods never fill).
        QObject::connect(m_sink.get(), &QAudioSink::stateChanged, this,
                         [this](QAudio::State) { checkError(); });
        m_sink->start(m_stream.get());
        // Catches a failure that start leaves behind without a signal. If the signal has already
        // switched to the null sink, m_sink is null and this call returns at once.
        checkError();
    }

    void stop() {
        m_running = false;
        if (m_sink) {
            // Disconnected first, so that the state change caused by stopping cannot start the
            // fallback. The sink is destroyed before the stream it reads from.
            m_sink->disconnect(this);
            m_sink->stop();
            m_sink.reset();
        }
        m_stream.reset();
        if (m_null) m_null->stop();
        m_null.reset();
    }

    bool running() const { return m_running; }
    QString description() const { return m_sink ? m_device.description() : QString(); }

private:
    void checkError() {
        if (!m_sink) return;
        const QAudio::Error error = m_sink->error();
        // Other results, such as an underrun, are passed over: they are a gap in the sound, not
        // the end of the device.
        if (error != QAudio::OpenError && error != QAudio::FatalError && error != QAudio::IOError) return;
        qCWarning(lcSound) << "audio output" << m_device.description() << "failed with error" << error
                           << ", sound goes to the null sink";
        m_sink->disconnect(this);
        // Deleting the sink from its own signal is not safe; let it go with the event loop.
        m_sink.release()->deleteLater();
        // Queued after the sink, so the stream outlives its reader.
        m_stream.release()->deleteLater();
        startNull();
    }

    void startNull() {
        // m_running stays true, so callers see the sound as still running.
        m_null = std::make_unique<SoundNullSink>();
        m_null->start(m_render);
    }

    QAudioDevice m_device;
    Render m_render;
    bool m_running = false;
    std::unique_ptr<MixStream> m_stream;
    std::unique_ptr<QAudioSink> m_sink;
    std::unique_ptr<SoundNullSink> m_null;
};

std::unique_ptr<SoundSink> SoundDeviceSink::createDefault() {
    if (QMediaDevices::defaultAudioOutput().isNull()) {
        qCInfo(lcSound) << "no audio output device, using the null sink";
        return std::make_unique<SoundNullSink>();
    }
    return std::make_unique<SoundDeviceSink>();
}

SoundDeviceSink::SoundDeviceSink(const QString& deviceDescription)
    : d(std::make_unique<Impl>(deviceDescription)) {}
SoundDeviceSink::~SoundDeviceSink() = default;
void SoundDeviceSink::start(Render render) {
    d->start(std::move(render));
}
void SoundDeviceSink::stop() {
    d->stop();
}
bool SoundDeviceSink::isRunning() const {
    return d->running();
}
QString SoundDeviceSink::deviceDescription() const {
    return d->description();
}
