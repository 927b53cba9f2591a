#pragma once

#include <QString>

#include <memory>
#include <vector>

// A sound shipped with the application, decoded whole: interleaved stereo float frames
// (left, right) at 44 100 Hz. Instances share the decoded samples, which never change.
class LibrarySound {
public:
    using Samples = std::shared_ptr<const std::vector<float>>;
    static constexpr int rate = 44100;

    LibrarySound(QString name, Samples samples) : m_name(std::move(name)), m_samples(std::move(samples)) {}

    const QString& name() const { return m_name; }
    qint64 frameCount() const { return m_samples ? qint64(m_samples->size() / 2) : 0; }
    // The length in milliseconds.
    double length() const { return double(frameCount()) * 1000.0 / rate; }
    const Samples& samples() const { return m_samples; }

private:
    QString m_name;
    Samples m_samples;
};
