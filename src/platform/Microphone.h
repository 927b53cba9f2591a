#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The device microphone: choice by index, permission, gain, and an input stream that hands its
// samples over as mono 32-bit floats at 44 100 Hz, whatever the device's own format is. Samples
// arrive on the thread the microphone lives on (the UI thread), as events between display
// frames. The stream keeps a model of its own timing, so that a moment of the caller's clock
// can be mapped to the index of the sample captured at that moment.
class Microphone : public QObject {
    Q_OBJECT
public:
    enum class Permission { Granted, Denied, Undetermined };
    static constexpr int rate = 44100;
    // Samples with the gain applied; count samples at samples.
    using SamplesHandler = std::function<void(const float* samples, qsizetype count)>;

    using QObject::QObject;
    ~Microphone() override = default;

    // False when the device has no microphone support at all.
    virtual bool isSupported() const { return true; }
    // The names of the device's microphones, in the device's order.
    virtual QStringList names() const = 0;
    // Takes microphone index, -1 for the device's default. False, holding none, when there is
    // no such microphone.
    virtual bool select(int index) = 0;
    // The name of the selected microphone, "" when none is selected.
    virtual QString activeName() const = 0;

    virtual Permission permission() const = 0;
    // Asks the user; the answer comes later through permissionChanged. False when the request
    // itself could not be made (error() says why): then no answer comes.
    virtual bool requestPermission() = 0;

    // Starts the input stream of the selected microphone; false when it cannot be opened.
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Takes at once what the device holds, so that every sample delivered so far has reached
    // the handler.
    virtual void drain() = 0;
    // The stream's clock in nanoseconds (monotonic).
    virtual qint64 nowNs() const = 0;
    // The index, counted from the first sample of the open stream, of the sample captured at
    // the moment atNs of the stream's clock. Before any sample arrived, the index of a stream
    // that starts capturing at its open.
    virtual qint64 captureIndexAt(qint64 atNs) const = 0;

    virtual QString error() const { return m_error; }

    // Samples delivered since the stream was opened.
    qint64 framesDelivered() const { return m_delivered; }
    // How much of the sound captured by now has not been delivered yet, in milliseconds.
    double inputLatencyMs() const { return double(captureIndexAt(nowNs()) - m_delivered) * 1000.0 / rate; }

    // 0..100, a linear factor on the samples; 100 leaves them as they come.
    void setGain(int gain) { m_gain = gain < 0 ? 0 : (gain > 100 ? 100 : gain); }
    int gain() const { return m_gain; }
    // In kHz. The stream always delivers 44 100 Hz (converting when the device has another
    // rate), so this is kept for the record only.
    void setRate(int kHz) { m_rateKHz = kHz; }
    int rateKHz() const { return m_rateKHz; }

    void setSamplesHandler(SamplesHandler handler) { m_handler = std::move(handler); }

signals:
    void permissionChanged(Microphone::Permission status);
    // The selected microphone went away or failed while its stream was open; the stream is closed.
    void lost();

protected:
    // Hands samples to the handler with the gain applied; counts them as delivered.
    void deliver(const float* samples, qsizetype count);
    void resetDelivered() { m_delivered = 0; }
    void setError(const QString& text) { m_error = text; }

private:
    SamplesHandler m_handler;
    int m_gain = 100;
    int m_rateKHz = 44;
    qint64 m_delivered = 0;
    QString m_error;
    std::vector<float> m_scaled;
};
