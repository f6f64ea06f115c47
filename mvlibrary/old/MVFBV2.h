#pragma once
// The second version of the social-network client ("mvlibrary.old.MVFB-v2"): the current client's
// class run with the second version's differences as its options: other permission names and sets,
// permissions read as one record, no activity indicator, social hits sent when an operation is
// called, callbacks run after the next request has started, and every event applied to the current
// request whatever its type.
//
// A request whose permissions are still missing after a login gets one more login at most and then
// fails with {isError = true}: a service that answers without asking the player would otherwise be
// asked again for ever.

#include "mvlibrary/engagement/MVFB.h"

#include <string_view>

namespace mvlibrary {

inline constexpr std::string_view kMVFBV2ModuleName = "mvlibrary.old.MVFB-v2";

// The options that make an MVFB the second version.
FBVersion fbSecondVersion();

}  // namespace mvlibrary
