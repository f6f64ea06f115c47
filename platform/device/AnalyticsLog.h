#pragma once
// A local stand-in for the web-analytics tracker's native module: every call is appended to a file
// as one JSON line {"op", "args"} and nothing leaves the machine. For checks of what the program
// reports; dry run reads as off.

#include "platform/core/Value.h"

#include <string>
#include <vector>

namespace platform {

class Engine;

// The module record; a failed append is printed once through `engine`, never reported further.
mv::TablePtr makeAnalyticsLog(Engine& engine, std::string path, const std::vector<std::string>& operations);

// The tracker's operations, as its native module offers them.
const std::vector<std::string>& analyticsTrackerOperations();

// Installs the stand-in as the native module "MVNGoogleAnalytics", and a log of the same file as the
// event-log service (see EventLog.h).
void installAnalyticsLog(Engine& engine, const std::string& path);

}  // namespace platform
