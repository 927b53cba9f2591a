#pragma once

#include <QString>
#include <functional>

#include "QtPrinters.h"

namespace vidora::test {

// Creates the one QGuiApplication of a test program on the offscreen platform (idempotent).
void ensureApp();

// A fresh, empty folder that is removed when the test program ends.
QString freshDir(const QString& name);
// Removes every folder freshDir made (the test programs' main, at their end).
void removeFreshDirs();

// Runs the event loop until pred() holds or boundMs pass; returns pred().
bool waitFor(const std::function<bool()>& pred, int boundMs = 5000);

} // namespace vidora::test
