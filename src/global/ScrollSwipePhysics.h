#pragma once

#include <array>

// The physics the three swipe scrollers share, as pure decisions: the speed of a release, one
// step of a glide, where content settles and which strip items lie in or near the window.
namespace ScrollSwipePhysics {

inline constexpr int SAMPLES = 5;
// A release faster than this (pixels per display frame) glides; slower settles at once.
inline constexpr double GLIDE_SPEED = 5;
// A glide at this speed or slower has stopped.
inline constexpr double STOP_SPEED = 1;
inline constexpr double BRAKE_INSIDE = 0.9;
inline constexpr double BRAKE_OUTSIDE = 0.4;
inline constexpr int MIN_MARGIN = 3;

using Samples = std::array<int, SAMPLES>;

// Toward zero, as every pointer position and distance is taken.
int truncate(double value);
// Half away from zero, so a glide is the same in both directions.
int roundStep(double speed);

// The glide speed of a release: the mean of the five samples, always divided by five.
double releaseSpeed(const Samples& samples);
bool glides(double speed);

struct GlideStep {
    double position;
    double speed;
    bool stopped; // the speed fell to STOP_SPEED or below: settle now
};
// One display frame of a glide over the scroll range [minPosition, 0].
GlideStep glideStep(double position, double speed, double minPosition);

// Where content that moves itself comes to rest: never past the mask's position, never so far
// that its end leaves the mask's end; content that fits starts at the mask's position.
double settleContent(double position, double maskPosition, double contentExtent, double maskExtent);
// Where the strip's offset comes to rest; a strip shorter than its window ends at the window's
// right edge.
int settleStrip(int currentX, int totalWidth, int maskWidth);

// How many pitches it takes to cover the window.
int numVisible(int maskWidth, int pitch);

struct Window {
    int topIndex;    // first item at or left of the window's left edge
    int lastVisible; // last item shown; below topIndex when none is
    int visitFrom;   // items in [visitFrom, visitTo) are placed or hidden, no others
    int visitTo;
    bool shows(int i) const { return i >= topIndex && i <= lastVisible; }
};
// The items a step of the strip touches, given the offset and the movement of the step.
Window visibleWindow(int currentX, int pitch, int numVisible, int count, int movement);

} // namespace ScrollSwipePhysics
