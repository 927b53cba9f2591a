#include "MovraSelectSound.h"

void MovraSelectSound::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}
