/*
 * Holds the one definition of lcSound, which the header only declares.
 */
#include "SoundLog.h"

Q_LOGGING_CATEGORY(lcSound, "vidora.sound")
