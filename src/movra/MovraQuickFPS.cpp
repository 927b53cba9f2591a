#include "MovraQuickFPS.h"

void MovraQuickFPS::setFPS(int) {}
