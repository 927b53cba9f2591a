#pragma once

// The open film's background track by its catalogue id (0: none). Setting it prepares the track
// and stores the id with the film.
class FilmTrack {
public:
    virtual ~FilmTrack() = default;
    virtual int currentTrackId() const = 0;
    virtual void setBackgroundTrack(int id) = 0;
};
