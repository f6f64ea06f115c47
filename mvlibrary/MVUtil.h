#pragma once
// Program-wide utilities: message texts, the table printer, partial application, protected calls,
// enumeration keys, files and small conversions.

#include "platform/Value.h"

#include <string>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlib::util {

// One console message, followed by a line break.
void print(std::string_view message);
// Whether this is a debug build: `configMV.debug` of the engine's globals, read by each module once
// when it loads.
bool debugBuild(platform::Engine& engine);

// A value for messages: a text between double quotes, anything else as its text conversion gives it,
// so the text "5" and the number 5 read differently.
std::string injectiveToString(const mv::Value& value);

}  // namespace mvlib::util
