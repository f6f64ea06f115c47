#pragma once
// The engine configuration record `application`: the content area and how it is scaled, the frame
// rate, the larger image suffixes and the notification kinds. The content area is given as the
// device holds it upright (320 wide, 480 high); the platform shows it in landscape.

#include "platform/core/Value.h"

namespace game {

// The font names the screens use and the files behind them, in the resource folder.
inline constexpr const char* kFontTable = "assets/Fonts/fonts.json";

mv::TablePtr makeApplicationRecord();

}  // namespace game
