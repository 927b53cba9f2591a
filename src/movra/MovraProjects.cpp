#include "MovraProjects.h"

void MovraProjects::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}

void MovraProjects::openProjects() {}
