#pragma once
// The engine configuration record `application`: the content area and how it is scaled, the frame
// rate, the larger image suffixes and the notification kinds. The content area is given as the
// device holds it upright (320 wide, 480 high); the platform shows it in landscape.

#include "platform/Value.h"

namespace game {

mv::TablePtr makeApplicationRecord();

}  // namespace game
