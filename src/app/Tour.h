#pragma once

#include "platform/Platform.h"

#include <QString>

// Walks headless through every page with manual display frames and clock, writing one PNG per
// view into a folder. Returns the process exit code.
int runTour(Platform platform, const QString& folder);
