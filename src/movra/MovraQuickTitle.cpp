#include "MovraQuickTitle.h"

void MovraQuickTitle::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}

void MovraQuickTitle::openQuickTitle(const QString&, Callback) {}
