#pragma once

#include "Microphone.h"
#include "MicrophoneConverter.h"
#include "MicrophoneTiming.h"

#include <QAudioDevice>
#include <QTimer>

#include <memory>
#include <vector>

class QAudioSource;
class QIODevice;
class QMediaDevices;

// The device microphones through Qt Multimedia: a QAudioSource in push mode read on the UI
// thread whenever it has data. It asks for mono float at 44 100 Hz and converts when the device
// offers only another format. Qt 6.4 has no permission API, so on desktop the microphone
// counts as granted. A microphone that leaves the device list, or a source that stops with an
// error, closes the stream and reports lost().
class MicrophoneQt : public Microphone {
    Q_OBJECT
public:
    // Input buffer asked of the device: small, so that samples come in short blocks.
    static constexpr int BUFFER_MS = 10;
    static constexpr int PRESENCE_CHECK_MS = 250;

    // preferred: the description of the microphone that stands for the default one, "" for the
    // device's default.
    explicit MicrophoneQt(const QString& preferred = {}, QObject* parent = nullptr);
    ~MicrophoneQt() override;

    QStringList names() const override;
    bool select(int index) override;
    QString activeName() const override;
    Permission permission() const override { return Permission::Granted; }
    bool requestPermission() override { return true; }
    bool open() override;
    void close() override;
    bool isOpen() const override { return m_source != nullptr; }
    void drain() override;
    // The steady clock of the process, so that other clocks of the process compare with it.
    qint64 nowNs() const override;
    qint64 captureIndexAt(qint64 atNs) const override { return m_timing.captureIndexAt(atNs); }

    // The format the stream asked the device for (mono float 44 100 Hz unless unsupported).
    QString formatText() const { return m_formatText; }

private:
    void read();
    void checkState();
    void checkDevices();
    bool listed() const;
    enum class FromSourceSignal { No, Yes };
    void fail(const QString& why, FromSourceSignal from);

    QAudioDevice m_device;
    std::unique_ptr<QMediaDevices> m_devices;
    std::unique_ptr<QAudioSource> m_source;
    QIODevice* m_io = nullptr;
    MicrophoneConverter m_converter;
    MicrophoneTiming m_timing;
    std::vector<char> m_bytes;
    std::vector<float> m_samples;
    QString m_formatText;
    QString m_preferred;
    QTimer m_presence;
};
