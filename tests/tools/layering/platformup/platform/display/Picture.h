#pragma once
// A planted display-floor source that reaches up to the input floor.
#include "platform/app/Engine.h"
#include "platform/input/Touches.h"
