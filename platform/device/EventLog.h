#pragma once
// The platform's event-log analytics service: the native module "analytics" with `init(key)` and
// `logEvent(name, parameters)`, offered on this desktop and under the device profiles, not in a
// simulator. Nothing leaves the machine: unless the start-up installed the analytics log (each call a
// JSON line in its file), the service keeps the calls in memory, where the program can read them back.

#include "platform/core/Value.h"

#include <string_view>

namespace platform {

class Engine;

inline constexpr std::string_view kEventLogModule = "analytics";

// The service's record (made on first use when none is installed); nil in a simulator.
mv::Value eventLogService(Engine& engine);

}  // namespace platform
