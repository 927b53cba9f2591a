#include "MovraTimeline.h"

void MovraTimeline::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}

void MovraTimeline::showTimeline() { setVisible(true); }
void MovraTimeline::hideTimeline() { setVisible(false); }
void MovraTimeline::clearTimeline() {}
