#include "Lifecycle.h"

#include "EventGuard.h"

void Lifecycle::forwardApplicationState(Qt::ApplicationState state) {
    EventGuard::run([&] {
        if (state == Qt::ApplicationActive)
            activate();
        else
            deactivate();
    });
}
