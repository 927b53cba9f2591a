#include "MovraRenderVideo.h"

void MovraRenderVideo::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}
