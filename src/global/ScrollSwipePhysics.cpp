/*
 * Computes the numbers of a swipe without touching an item or keeping state: the speed of a
 * release, the frames of a glide, the resting place and the range of strip items to update. Glide
 * positions and strip offsets normally run from 0 down to a negative minimum.
 */
#include "ScrollSwipePhysics.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ScrollSwipePhysics {

int truncate(double value) {
    return static_cast<int>(std::trunc(value));
}

int roundStep(double speed) {
    return static_cast<int>(std::lround(speed));
}

double releaseSpeed(const Samples& samples) {
    // Dividing by a double keeps the fraction: 3, 4, 4, 5 and 6 sum to 22 and give 4.4.
    return std::accumulate(samples.begin(), samples.end(), 0) / double(SAMPLES);
}

bool glides(double speed) {
    return std::abs(speed) > GLIDE_SPEED;
}

GlideStep glideStep(double position, double speed, double minPosition) {
    // The step is rounded but the speed keeps its fraction: inside the range, speed 6 moves -100
    // to -94 and brakes to 5.4.
    const double moved = position + roundStep(speed);
    const bool outside = moved < minPosition || moved > 0;
    const double braked = speed * (outside ? BRAKE_OUTSIDE : BRAKE_INSIDE);
    return {moved, braked, std::abs(braked) <= STOP_SPEED};
}

double settleContent(double position, double maskPosition, double contentExtent, double maskExtent) {
    if (position > maskPosition) position = maskPosition;
    if (contentExtent > maskExtent) return std::max(position, maskPosition - (contentExtent - maskExtent));
    return maskPosition;
}

int settleStrip(int currentX, int totalWidth, int maskWidth) {
    if (currentX > 0) currentX = 0;
    if (totalWidth > maskWidth) return std::max(currentX, -(totalWidth - maskWidth));
    return maskWidth - totalWidth;
}

int numVisible(int maskWidth, int pitch) {
    if (pitch <= 0 || maskWidth <= 0) return 0;
    return (maskWidth + pitch - 1) / pitch;
}

Window visibleWindow(int currentX, int pitch, int numVisible, int count, int movement) {
    Window w{};
    if (pitch <= 0) return {0, -1, 0, 0};
    // -currentX is not negative here, so integer division is the floor.
    w.topIndex = currentX > 0 ? 0 : -currentX / pitch;
    const int distance = std::abs(movement);
    // Pitches moved, rounded up, plus one: at pitch 100, a movement of 250 gives 4, while 50 gives
    // 2 and is raised to 3.
    const int margin = std::max((distance + pitch - 1) / pitch + 1, MIN_MARGIN);
    // Inclusive, so up to numVisible + 1 items show; a strip resting between two pitches needs the
    // extra one at the right.
    w.lastVisible = std::min(w.topIndex + numVisible, count - 1);
    w.visitFrom = std::max(w.topIndex - margin, 0);
    w.visitTo = std::max(std::min(w.topIndex + numVisible + margin, count), w.visitFrom);
    return w;
}

} // namespace ScrollSwipePhysics
