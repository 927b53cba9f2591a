#include "MovraImagePlayer.h"

void MovraImagePlayer::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}
