/*
 * Keeps the chosen frame rate as an index into a fixed scale, from which the shown rate and the
 * marker position are both derived; button presses also store the rate in the film, while setFPS
 * only shows it.
 */
#include "MovraQuickFPS.h"

#include "StudioContext.h"
#include "global/ButtonTouch.h"

#include <algorithm>

int MovraQuickFPS::indexOf(int fps) {
    const auto it = std::find(aFPS.begin(), aFPS.end(), fps);
    return it == aFPS.end() ? int(aFPS.size()) - 1 : int(it - aFPS.begin());
}

void MovraQuickFPS::setParameters(StudioContext* context) {
    MovraComponent::setParameters(context);
    // The direction is the button's identifier.
    const auto step = [this](const QVariant& direction) { clickFpsChange(direction.toInt()); };
    if (btnSlower) btnSlower->init(step, -1);
    if (btnFaster) btnFaster->init(step, 1);
    m_headText = studio->localText().getTekst(QStringLiteral("quickfps_header"));
    emit textsChanged();
    moveMarker();
}

void MovraQuickFPS::setFPS(int fps) {
    fpsI = indexOf(fps);
    moveMarker();
}

void MovraQuickFPS::clickFpsChange(int direction) {
    if (btnSlower) btnSlower->setState(ButtonTouch::INACTIVE);
    if (btnFaster) btnFaster->setState(ButtonTouch::INACTIVE);
    // Clamping stops at the ends: slower at index 0 stays at 1.
    fpsI = std::clamp(fpsI + direction, 0, int(aFPS.size()) - 1);
    moveMarker();
    // Stored on every press, also when the rate stayed at an end of the scale.
    studio->film().setRate(aFPS[size_t(fpsI)]);
}

void MovraQuickFPS::moveMarker() {
    // Index 3 reads as rate 4 with the marker at 3 * 35 + 101 = 206.
    emit shownFPSChanged();
}
