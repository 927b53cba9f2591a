#pragma once

#include "platform/LibrarySound.h"
#include "services/SoundPreview.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class SoundChannel;
class SoundLibrary;
class SoundOutput;

// The preview of the background track picker, on the library sounds and the sound output (none:
// silent). A track that cannot be had is reported.
class TrackPreview : public SoundPreview {
public:
    using ReportError = std::function<void(const QString& line)>;

    explicit TrackPreview(ReportError reportError);
    ~TrackPreview() override;
    // The library and the output (none: silent); until then every track is missing.
    void setUp(SoundLibrary* library, SoundOutput* output);

    // A new instance of the library sound of a track id; none for 0 and ids outside the catalogue.
    std::optional<LibrarySound> sound(int id) const;
    bool play(int id) override;
    void stop() override;

    double volume = 1.0;

private:
    SoundLibrary* m_library = nullptr;
    SoundOutput* m_output = nullptr;
    ReportError m_reportError;
    std::shared_ptr<SoundChannel> m_channel;
};
