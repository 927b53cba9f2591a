#include "MovraRecImage.h"

void MovraRecImage::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}

void MovraRecImage::trySetUpRecorder() { setVisible(true); }
void MovraRecImage::closeRecorder() { setVisible(false); }
void MovraRecImage::clearOnionImage() {}
