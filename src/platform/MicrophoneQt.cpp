/*
 * Runs a device's input stream: select() picks the device, open() settles a format and starts the
 * source, and read() takes the bytes through the converter to deliver() and then reports the
 * arrival to the timing model. m_source is non-null exactly while the stream is open, and m_io is
 * the source's own device, so the two are dropped together. A stream ends through close() or, when
 * the source or the device fails, through fail(), which also emits lost().
 */
#include "MicrophoneQt.h"

#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QTimer>

#include <chrono>

Q_LOGGING_CATEGORY(lcMicrophone, "vidora.microphone")

namespace {

MicrophoneConverter::Sample converterSample(QAudioFormat::SampleFormat format) {
    switch (format) {
    case QAudioFormat::UInt8:
        return MicrophoneConverter::Sample::UInt8;
    case QAudioFormat::Int16:
        return MicrophoneConverter::Sample::Int16;
    case QAudioFormat::Int32:
        return MicrophoneConverter::Sample::Int32;
    default:
        return MicrophoneConverter::Sample::Float;
    }
}

// Mono float at 44 100 Hz when the device takes it, else the nearest format it takes.
QAudioFormat chooseFormat(const QAudioDevice& device) {
    QAudioFormat wanted;
    wanted.setSampleRate(Microphone::rate);
    wanted.setChannelCount(1);
    wanted.setSampleFormat(QAudioFormat::Float);
    if (device.isFormatSupported(wanted)) return wanted;
    // Mono at the wanted rate is kept while other sample types are tried, so that the converter
    // only has to decode and not resample.
    for (QAudioFormat::SampleFormat sample :
         {QAudioFormat::Int16, QAudioFormat::Int32, QAudioFormat::UInt8}) {
        wanted.setSampleFormat(sample);
        if (device.isFormatSupported(wanted)) return wanted;
    }
    QAudioFormat preferred = device.preferredFormat();
    // An unknown sample format would be decoded as float by converterSample(), so a definite one
    // is set here.
    if (preferred.sampleFormat() == QAudioFormat::Unknown) preferred.setSampleFormat(QAudioFormat::Int16);
    return preferred;
}

} // namespace

MicrophoneQt::MicrophoneQt(const QString& preferred, QObject* parent)
    : Microphone(parent), m_devices(std::make_unique<QMediaDevices>()), m_preferred(preferred) {
    connect(m_devices.get(), &QMediaDevices::audioInputsChanged, this, &MicrophoneQt::checkDevices);
    // PulseAudio moves the stream of a removed source to another one without a word, and the
    // device list's change signal does not always come: while open, the list is looked at.
    m_presence.setInterval(PRESENCE_CHECK_MS);
    connect(&m_presence, &QTimer::timeout, this, &MicrophoneQt::checkDevices);
}

qint64 MicrophoneQt::nowNs() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

MicrophoneQt::~MicrophoneQt() {
    // Stops the stream while the members it uses still exist.
    close();
}

QStringList MicrophoneQt::names() const {
    QStringList names;
    for (const QAudioDevice& device : QMediaDevices::audioInputs())
        names << device.description();
    return names;
}

bool MicrophoneQt::select(int index) {
    // The open stream belongs to the old device, so it ends even when the new choice turns out not
    // to exist.
    close();
    const QList<QAudioDevice> devices = QMediaDevices::audioInputs();
    if (index < 0) {
        m_device = QMediaDevices::defaultAudioInput();
        // The system default stands unless a listed device bears the preferred description; if
        // several do, the last one wins.
        for (const QAudioDevice& device : devices)
            if (!m_preferred.isEmpty() && device.description() == m_preferred) m_device = device;
    } else
        m_device = index < devices.size() ? devices[index] : QAudioDevice();
    if (m_device.isNull()) setError(QStringLiteral("no microphone"));
    return !m_device.isNull();
}

QString MicrophoneQt::activeName() const {
    return m_device.description();
}

bool MicrophoneQt::open() {
    if (m_source) return true;
    if (m_device.isNull()) {
        setError(QStringLiteral("no microphone selected"));
        return false;
    }
    // The device may have left the list since select(); forgetting it makes further attempts fail
    // until another one is selected.
    if (!listed()) {
        setError(QStringLiteral("the microphone %1 is gone").arg(m_device.description()));
        m_device = QAudioDevice();
        return false;
    }
    const QAudioFormat format = chooseFormat(m_device);
    // This also clears the partial frame and the resampling position left by an earlier stream.
    m_converter.configure(converterSample(format.sampleFormat()), format.channelCount(), format.sampleRate());
    m_formatText = QStringLiteral("%1 Hz, %2 channels, %3 bytes a sample")
                       .arg(format.sampleRate())
                       .arg(format.channelCount())
                       .arg(format.bytesPerSample());
    m_source = std::make_unique<QAudioSource>(m_device, format);
    // A small buffer asks PulseAudio for short fragments: a few milliseconds of input delay
    // instead of the backend's default of about 45.
    m_source->setBufferSize(format.bytesForDuration(BUFFER_MS * 1000));
    connect(m_source.get(), &QAudioSource::stateChanged, this, &MicrophoneQt::checkState);
    // The frame count and the timing origin restart together, since the model derives its origin
    // from the frames delivered since the open.
    resetDelivered();
    m_timing.reset(nowNs());
    m_io = m_source->start();
    if (!m_io || m_source->error() != QAudio::NoError) {
        setError(QStringLiteral("the microphone %1 does not open (error %2)")
                     .arg(m_device.description())
                     .arg(int(m_source->error())));
        qCWarning(lcMicrophone) << error();
        m_source->disconnect(this);
        m_source.reset();
        m_io = nullptr;
        return false;
    }
    connect(m_io, &QIODevice::readyRead, this, &MicrophoneQt::read);
    m_presence.start();
    qCInfo(lcMicrophone) << "recording from" << m_device.description() << m_formatText;
    return true;
}

void MicrophoneQt::close() {
    m_presence.stop();
    if (!m_source) return;
    // Disconnected before stop(), whose state change would otherwise reach checkState() in the
    // middle of closing.
    m_source->disconnect(this);
    if (m_io) m_io->disconnect(this);
    m_source->stop();
    m_source.reset();
    // The device belonged to the source just destroyed; read() relies on null to know that there
    // is nothing to read.
    m_io = nullptr;
}

void MicrophoneQt::drain() {
    read();
}

// Collects what is available in chunks appended to one buffer, then converts and delivers it as a
// single block. A chunk that comes back short ends the loop, as the source has no more for now.
void MicrophoneQt::read() {
    // The source's device reports nothing available in push mode: read until it gives no more.
    if (!m_io) return;
    const qint64 chunk = 16384;
    qint64 total = 0;
    for (;;) {
        m_bytes.resize(size_t(total + chunk));
        const qint64 got = m_io->read(m_bytes.data() + total, chunk);
        if (got <= 0) break;
        total += got;
        if (got < chunk) break;
    }
    if (total <= 0) return;
    // Taken before converting and delivering, so that the time the handler needs does not count as
    // input delay.
    const qint64 at = nowNs();
    m_samples.clear();
    m_converter.convert(m_bytes.data(), total, m_samples);
    deliver(m_samples.data(), qsizetype(m_samples.size()));
    // Comes after deliver(), because the total has to include the block that arrived at that
    // moment.
    m_timing.arrived(at, framesDelivered());
}

void MicrophoneQt::checkState() {
    if (!m_source) return;
    const QAudio::Error error = m_source->error();
    // Ordinary state changes and lesser errors such as an underrun leave the stream running.
    if (error == QAudio::OpenError || error == QAudio::IOError || error == QAudio::FatalError)
        fail(
            QStringLiteral("the microphone %1 failed (error %2)").arg(m_device.description()).arg(int(error)),
            FromSourceSignal::Yes);
}

bool MicrophoneQt::listed() const {
    for (const QAudioDevice& device : QMediaDevices::audioInputs())
        if (device.id() == m_device.id()) return true;
    return false;
}

// Called by the timer while the stream is open, and by device list changes at other times too. If
// the selected device vanishes while closed, only the error is set, as fail() reports lost() for
// open streams alone.
void MicrophoneQt::checkDevices() {
    if (m_device.isNull() || listed()) return;
    fail(QStringLiteral("the microphone %1 is gone").arg(m_device.description()), FromSourceSignal::No);
    m_device = QAudioDevice();
}

void MicrophoneQt::fail(const QString& why, FromSourceSignal from) {
    setError(why);
    qCWarning(lcMicrophone) << why;
    const bool wasOpen = isOpen();
    if (!wasOpen) return;
    // Cut off first, so that stopping the source below cannot lead back into checkState().
    m_source->disconnect(this);
    if (m_io) m_io->disconnect(this);
    if (from == FromSourceSignal::Yes) {
        // Not from within the source's own signal: the source goes with the event loop.
        m_source.release()->deleteLater();
    } else {
        // The sound server's stream is closed now, not left to whenever the event loop runs next
        // (a stream still open when the process ends can abort inside the sound server's client).
        m_source->stop();
        m_source.reset();
    }
    // Cleared before lost() goes out, so that a handler finds isOpen() false and the presence
    // timer stopped.
    m_io = nullptr;
    m_presence.stop();
    emit lost();
}
