#pragma once

#include "platform/Platform.h"

#include <QString>

// Walks headless through every page with manual display frames and clock, writing one PNG per
// view into a folder. Returns the process exit code.
// camera: the --camera choice; the synthetic test-pattern camera unless a device camera is named.
int runTour(Platform platform, const QString& folder, const QString& camera = {});
