#include "MovraRemindCapture.h"

void MovraRemindCapture::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}
