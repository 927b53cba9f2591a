/*
 * Plays one library track at a time: play() finds the id in the catalogue, fetches its sound and
 * starts it on a new channel after stopping the old one.
 */
#include "TrackPreview.h"

#include "model/SoundCatalogue.h"
#include "platform/SoundLibrary.h"
#include "platform/SoundOutput.h"

TrackPreview::TrackPreview(ReportError reportError) : m_reportError(std::move(reportError)) {}

void TrackPreview::setUp(SoundLibrary* library, SoundOutput* output) {
    m_library = library;
    m_output = output;
}

TrackPreview::~TrackPreview() {
    stop();
}

std::optional<LibrarySound> TrackPreview::sound(int id) const {
    const BackgroundTrack* track = SoundCatalogue::backgroundTrack(id);
    if (!track || !m_library) return std::nullopt;
    return m_library->sound(track->file);
}

bool TrackPreview::play(int id) {
    const std::optional<LibrarySound> track = sound(id);
    if (!track) {
        stop();
        if (m_reportError) m_reportError("sound not found id: " + QString::number(id));
        return false;
    }
    stop();
    // Dropped too, so that without an output no old channel remains; the result is still true, as
    // only a missing track counts as failure.
    m_channel.reset();
    if (m_output) m_channel = m_output->play(*track, volume);
    return true;
}

void TrackPreview::stop() {
    if (m_channel) m_channel->stop();
}
