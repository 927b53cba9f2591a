#include "MovraLogin.h"

void MovraLogin::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}
