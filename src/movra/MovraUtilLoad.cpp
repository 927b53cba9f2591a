#include "MovraUtilLoad.h"

void MovraUtilLoad::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}
