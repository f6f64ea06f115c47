#pragma once
// The controls library's scroll view, as the toolkit names it: the engine's scroll view
// (platform/input/Controls.h), which the library's copy of the controls library hands out as is.

#include "mvlibrary/ui/MVControls.h"
#include "platform/input/Controls.h"

namespace mvlibrary {

using platform::kScrollViewMoveSensitivity;
using platform::ScrollView;

}  // namespace mvlibrary
