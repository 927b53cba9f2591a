#pragma once

#include <stdexcept>

// A failure of the WAV toolkit (an unreadable WAV file, a silence whose start lies after its end).
// It is not caught by the toolkit: it ends the calling operation and reaches the controller's
// uncaught-error handler.
class WaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
