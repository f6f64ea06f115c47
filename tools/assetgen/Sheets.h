#pragma once
// Every sprite sheet of the game.

#include "tools/assetgen/Sheet.h"

#include <vector>

namespace assetgen {

// The menu screens, their popups, the general sheets and the results.
std::vector<Sheet> menuSheets();
// The run's sheet: HUD, effects, pickups, obstacles and every model's frames.
Sheet gameSheet();

}  // namespace assetgen
