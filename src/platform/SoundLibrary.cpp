/*
 * Finds sounds by name in one directory, decodes them with libsndfile to interleaved stereo floats
 * at one rate and remembers the results. sound asks m_kept and m_shared first, and only then goes
 * to the disk through pathOf and decodeFile. Short sounds stay in m_kept; longer ones are reused
 * from m_shared only while somebody still holds them, and are decoded again after that.
 */
#include "SoundLibrary.h"

#include "SoundLog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sndfile.h>

#include <cmath>

namespace {

// The order is the priority: if a name exists as both ogg and wav, the ogg file is taken.
const QStringList extensions{QStringLiteral("ogg"), QStringLiteral("wav"), QStringLiteral("flac")};

std::vector<float> toStereo(const std::vector<float>& in, int channels) {
    const size_t frames = in.size() / size_t(channels);
    std::vector<float> out(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        out[2 * i] = in[i * size_t(channels)];
        // Mono goes to both sides; channels beyond the second are dropped.
        out[2 * i + 1] = in[i * size_t(channels) + (channels > 1 ? 1 : 0)];
    }
    return out;
}

// Linear interpolation: the shipped sounds are made at 44 100 Hz, so this only serves others.
std::vector<float> resample(const std::vector<float>& in, int fromRate) {
    const size_t frames = in.size() / 2;
    if (frames == 0) return {};
    const double step = double(fromRate) / LibrarySound::rate;
    // At half the target rate step is 0.5, so 100 frames become 200, and output frame 3 reads at
    // 1.5, midway between input frames 1 and 2.
    const size_t outFrames = size_t(std::floor(double(frames) / step));
    std::vector<float> out(outFrames * 2);
    for (size_t i = 0; i < outFrames; ++i) {
        const double at = double(i) * step;
        const size_t j = size_t(at);
        // The last input frame has no right neighbour and stands in for it: with 100 frames,
        // position 99.5 uses frame 99 twice.
        const size_t k = std::min(j + 1, frames - 1);
        const float t = float(at - double(j));
        for (int c = 0; c < 2; ++c)
            out[2 * i + size_t(c)] = in[2 * j + size_t(c)] * (1 - t) + in[2 * k + size_t(c)] * t;
    }
    return out;
}

} // namespace

SoundLibrary::SoundLibrary(QString directory) : m_directory(std::move(directory)) {}

QString SoundLibrary::pathOf(const QString& name) const {
    // The name becomes part of a path, so a slash or dot is refused and cannot lead out of the
    // directory.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!valid.match(name).hasMatch()) return QString();
    for (const QString& ext : extensions) {
        const QString path = QDir(m_directory).filePath(name + "." + ext);
        if (QFile::exists(path)) return path;
    }
    return QString();
}

bool SoundLibrary::contains(const QString& name) const {
    return !pathOf(name).isEmpty();
}

std::optional<LibrarySound> SoundLibrary::sound(const QString& name) {
    if (auto kept = m_kept.value(name)) return LibrarySound(name, kept);
    if (auto shared = m_shared.value(name).lock()) return LibrarySound(name, shared);
    const QString path = pathOf(name);
    if (path.isEmpty()) {
        qCWarning(lcSound) << "no library sound" << name << "in" << m_directory;
        return std::nullopt;
    }
    QString error;
    LibrarySound::Samples samples = decodeFile(path, &error);
    if (!samples) {
        qCWarning(lcSound) << "library sound" << name << "unreadable:" << error;
        return std::nullopt;
    }
    // The size counts both channels, so half of it is the number of frames. Failures are not
    // stored, so a missing sound is looked for again at the next call.
    if (qint64(samples->size() / 2) <= keptFrames)
        m_kept.insert(name, samples);
    else
        m_shared.insert(name, samples);
    return LibrarySound(name, samples);
}

LibrarySound::Samples SoundLibrary::decodeFile(const QString& path, QString* error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file) {
        if (error) *error = QString::fromUtf8(sf_strerror(nullptr));
        return nullptr;
    }
    // Both values are divisors further on, in toStereo and resample.
    if (info.channels < 1 || info.samplerate < 1) {
        sf_close(file);
        if (error) *error = QStringLiteral("no channels or no sample rate");
        return nullptr;
    }
    // Read in pieces until the end: the frame count of compressed files is not always exact.
    std::vector<float> interleaved;
    // The stated count only saves reallocations; one of 2^31 frames or more is ignored instead of
    // asking for that much memory.
    if (info.frames > 0 && info.frames < (qint64(1) << 31))
        interleaved.reserve(size_t(info.frames) * size_t(info.channels));
    std::vector<float> piece(size_t(16384) * size_t(info.channels));
    for (;;) {
        const sf_count_t got = sf_readf_float(file, piece.data(), 16384);
        if (got <= 0) break;
        // got counts frames, not floats: 100 stereo frames are 200 values. The rest of a short
        // last piece is old data and is left out.
        interleaved.insert(interleaved.end(), piece.begin(), piece.begin() + got * info.channels);
    }
    // Status and text are fetched before closing, which frees the handle. After an error the
    // pieces already read are discarded too.
    const int status = sf_error(file);
    const QString statusText = QString::fromUtf8(sf_strerror(file));
    sf_close(file);
    if (status != SF_ERR_NO_ERROR) {
        if (error) *error = statusText;
        return nullptr;
    }
    std::vector<float> stereo = toStereo(interleaved, info.channels);
    if (info.samplerate != LibrarySound::rate) stereo = resample(stereo, info.samplerate);
    return std::make_shared<const std::vector<float>>(std::move(stereo));
}
