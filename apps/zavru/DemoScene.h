#pragma once
// A small scene that exercises the display tree, shown until the game's start-up takes over.

#include "platform/app/Engine.h"

namespace zavru {
void buildDemoScene(platform::Engine& engine);
}
