#pragma once
// A planted display-floor source that reaches up to the input floor.
#include "platform/input/Touches.h"
#include "platform/app/Engine.h"
