/*
 * Defines lcScroll, the logging category that Qt's filter rules address as vidora.scroll.
 */
#include "ScrollSwipeLog.h"

Q_LOGGING_CATEGORY(lcScroll, "vidora.scroll")
