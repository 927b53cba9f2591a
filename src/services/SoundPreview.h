#pragma once

// Plays one background track of the catalogue as a preview, one at a time.
class SoundPreview {
public:
    virtual ~SoundPreview() = default;
    // Stops the one playing and starts the track of id; false (and reported) when the catalogue
    // or the library has no sound for it.
    virtual bool play(int id) = 0;
    virtual void stop() = 0;
};
