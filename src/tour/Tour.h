#pragma once

#include "platform/Platform.h"

#include <QString>

// Walks headless through every page with manual display frames and clock, writing one PNG per
// view into a folder. Returns the process exit code.
// given: the services the tour brings (the rest are assembled here, the clocks, camera, sound and
// microphone the tour's own); camera: the --camera choice, the synthetic test-pattern camera
// unless a device camera is named.
int runTour(Platform given, const QString& folder, const QString& camera = {});
