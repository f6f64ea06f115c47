#pragma once
// JSON text <-> mv::Value at the file and network boundary.

#include "platform/core/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace mv::json {

// Objects become tables with string keys, arrays list parts, null nil.
// Answers nothing when the text is not JSON or is a bare null.
std::optional<Value> decode(std::string_view text, std::string* error = nullptr);

// A table with only a list part (or nothing) is an array, any other table an object whose
// number keys are written as text. Functions, objects and keys that are neither numbers nor
// strings cannot be written: mv::Error.
std::string encode(const Value& value, bool pretty = false);

}  // namespace mv::json
