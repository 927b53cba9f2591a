#include "MovraExpRenderMenu.h"

void MovraExpRenderMenu::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}
