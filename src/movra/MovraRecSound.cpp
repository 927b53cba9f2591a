#include "MovraRecSound.h"

void MovraRecSound::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}

void MovraRecSound::trySetUpRecorder() {}
