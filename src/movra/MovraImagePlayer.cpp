#include "MovraImagePlayer.h"

void MovraImagePlayer::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}

void MovraImagePlayer::openPlayer(const std::vector<Movra::TimelineURL>&, std::function<void()>) {}
void MovraImagePlayer::playImages(int, std::function<void()>) {}
void MovraImagePlayer::closePlayer() { setVisible(false); }
void MovraImagePlayer::startLoadNextEmpty() {}
