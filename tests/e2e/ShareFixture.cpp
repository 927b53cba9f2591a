#include "ShareFixture.h"
