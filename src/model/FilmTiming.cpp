/*
 * Derives a film's frame time and frame limit from its rate.
 */
#include "FilmTiming.h"

void FilmTiming::setTiming(int fps) {
    if (fps <= 0) return;
    const bool changed = fps != m_fps;
    m_fps = fps;
    // At 15 fps, (1000 + 7) / 15 gives 67.
    m_msf = (1000 + fps / 2) / fps;
    m_maxNumFrames = MAX_DURATION * fps;
    if (changed) emit timingChanged();
}
