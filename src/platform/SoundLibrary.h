#pragma once

#include "LibrarySound.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

// The library sounds shipped with the application: NAME.ogg (or .wav/.flac) in one folder,
// decoded whole with libsndfile to stereo float at 44 100 Hz. Short sounds (the prompts) stay
// decoded; long ones are decoded again when nothing holds them any more.
class SoundLibrary {
public:
    explicit SoundLibrary(QString directory);

    // A new instance of the named sound, or nothing when there is no such readable sound. Names
    // are letters, digits and underscores.
    std::optional<LibrarySound> sound(const QString& name);
    bool contains(const QString& name) const;

    // Decodes a sound file to interleaved stereo float at 44 100 Hz (mono is doubled, further
    // channels are dropped, other rates are resampled). Null with error set on failure.
    static LibrarySound::Samples decodeFile(const QString& path, QString* error = nullptr);

    static constexpr qint64 keptFrames = 15 * LibrarySound::rate;

private:
    QString pathOf(const QString& name) const;

    QString m_directory;
    QHash<QString, LibrarySound::Samples> m_kept;
    QHash<QString, std::weak_ptr<const std::vector<float>>> m_shared;
};
