/*
 * Plays a microphone whose time moves only through advanceNs(). That call works out how many
 * samples are due at the current clock and latency, generates those not yet produced and sends
 * them through feed() to deliver(). m_sung is the index of the next sample to generate, counted
 * from the open, so the signal continues without a jump from one call to the next.
 */
#include "MicrophoneSynthetic.h"

#include <cmath>

MicrophoneSynthetic::MicrophoneSynthetic(QObject* parent) : Microphone(parent) {}

bool MicrophoneSynthetic::select(int index) {
    m_open = false;
    if (m_names.isEmpty() || index >= m_names.size()) {
        m_active.clear();
        setError(QStringLiteral("no microphone"));
        return false;
    }
    // A negative index means the default, which here is the first name.
    m_active = m_names[index < 0 ? 0 : index];
    return true;
}

void MicrophoneSynthetic::setPermission(Permission now, Permission answer, bool failRequest) {
    m_permission = now;
    m_answer = answer;
    m_failRequest = failRequest;
}

bool MicrophoneSynthetic::requestPermission() {
    if (m_failRequest) {
        setError(QStringLiteral("the permission request cannot be made"));
        return false;
    }
    m_requestPending = true;
    // An Undetermined answer leaves the request pending until answerPermission() is called;
    // otherwise permissionChanged is emitted before this method returns.
    if (m_answer != Permission::Undetermined) answerPermission();
    return true;
}

void MicrophoneSynthetic::answerPermission() {
    if (!m_requestPending) return;
    m_requestPending = false;
    m_permission = m_answer;
    emit permissionChanged(m_permission);
}

bool MicrophoneSynthetic::open() {
    if (m_open) return true;
    if (m_openFails || m_active.isEmpty()) {
        setError(QStringLiteral("the microphone does not open"));
        return false;
    }
    m_open = true;
    ++m_openCount;
    // Sample 0 is captured at this moment: with the clock 10 ms further on, captureIndexAt() gives
    // 441.
    m_openNs = m_nowNs;
    m_sung = 0;
    resetDelivered();
    return true;
}

qint64 MicrophoneSynthetic::captureIndexAt(qint64 atNs) const {
    // Delivered samples lag the clock by the latency: the sample captured at a moment is the one
    // delivered a latency later.
    return qint64(std::floor(double(atNs - m_openNs) * rate / 1e9));
}

void MicrophoneSynthetic::feed(const std::vector<float>& samples) {
    if (m_open) deliver(samples.data(), qsizetype(samples.size()));
}

void MicrophoneSynthetic::advanceNs(qint64 ns) {
    m_nowNs += ns;
    if (!m_open) return;
    // What has been captured a latency ago is what arrives now.
    const qint64 due = std::max<qint64>(0, captureIndexAt(m_nowNs - m_latencyNs));
    if (!m_delivering) {
        // Skips the samples of this time, so that they are not delivered late once delivery is
        // turned on again.
        m_sung = std::max(m_sung, due);
        return;
    }
    std::vector<float> block;
    block.reserve(size_t(std::max<qint64>(0, due - m_sung)));
    for (; m_sung < due; ++m_sung) {
        // A negative level selects the song; zero or more is itself the sample value.
        if (m_level >= 0) {
            block.push_back(m_level);
            continue;
        }
        const double t = double(m_sung) / rate;
        // The loudness rises from 0 to 1 in a quarter of a second and is back at 0 after half a
        // second.
        const double loudness = 0.5 * (1 - std::cos(2 * 3.14159265358979 * 2 * t));
        block.push_back(float(0.8 * loudness * std::sin(2 * 3.14159265358979 * 440 * t)));
    }
    feed(block);
}

void MicrophoneSynthetic::disappear() {
    m_names.clear();
    m_active.clear();
    if (!m_open) return;
    // Closed before the signal, so that a handler of lost() already sees the stream as closed.
    m_open = false;
    emit lost();
}
