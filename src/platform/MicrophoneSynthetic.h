#pragma once

#include "Microphone.h"

#include <QElapsedTimer>

#include <vector>

// A synthetic microphone for tests, the screenshot tour and machines without one: its names,
// permission and answers are set to play a device's part. Its clock is set by hand (advanceNs):
// as it moves on, the samples captured up to a latency ago are delivered, so its timing is
// exact. What it hears is silence, a constant level, or a song (a tone with a moving loudness);
// a test may also hand over samples of its own (feed).
class MicrophoneSynthetic : public Microphone {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("Testmikrofon");

    explicit MicrophoneSynthetic(QObject* parent = nullptr);

    bool isSupported() const override { return m_supported; }
    QStringList names() const override { return m_names; }
    bool select(int index) override;
    QString activeName() const override { return m_active; }
    Permission permission() const override { return m_permission; }
    bool requestPermission() override;
    bool open() override;
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    void drain() override {}
    qint64 nowNs() const override { return m_nowNs; }
    qint64 captureIndexAt(qint64 atNs) const override;

    // Playing a device.
    void setSupported(bool on) { m_supported = on; }
    void setNames(const QStringList& names) { m_names = names; }
    // The answer a permission request will get (Undetermined: left unanswered); failRequest: the
    // request cannot be made at all.
    void setPermission(Permission now, Permission answer = Permission::Granted, bool failRequest = false);
    void answerPermission();
    bool requestPending() const { return m_requestPending; }
    void setOpenFails(bool on) { m_openFails = on; }
    void setLatencyMs(double ms) { m_latencyNs = qint64(ms * 1e6); }
    // Hands samples over, as the device would while the stream is open (dropped when closed).
    void feed(const std::vector<float>& samples);
    // Moves the clock on; while the microphone sings, the samples of that time are fed.
    void advanceNs(qint64 ns);
    void advanceMs(int ms) { advanceNs(qint64(ms) * 1'000'000); }
    // What is heard from now on: a 440 Hz tone whose loudness swells and fades twice a second
    // (on), or silence.
    void setSinging(bool on) { m_level = on ? -1.f : 0.f; }
    // A constant sample value from now on.
    void setLevel(float level) { m_level = level; }
    // A device that delivers nothing (off): the samples of that time are lost.
    void setDelivering(bool on) { m_delivering = on; }
    // The microphone leaves the device: the stream closes and lost() is reported.
    void disappear();
    qint64 openCount() const { return m_openCount; }

private:
    bool m_supported = true;
    QStringList m_names{NAME};
    QString m_active;
    Permission m_permission = Permission::Granted;
    Permission m_answer = Permission::Granted;
    bool m_failRequest = false;
    bool m_requestPending = false;
    bool m_openFails = false;
    bool m_open = false;
    float m_level = 0.f; // -1: the song
    bool m_delivering = true;
    qint64 m_nowNs = 0;
    qint64 m_openNs = 0;
    qint64 m_latencyNs = 0;
    qint64 m_sung = 0;
    qint64 m_openCount = 0;
};
