#pragma once

#include <QLoggingCategory>

// Diagnostics of sound output and library sound decoding.
Q_DECLARE_LOGGING_CATEGORY(lcSound)
