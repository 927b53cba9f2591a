#include "MovraQuickTitle.h"

void MovraQuickTitle::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}
