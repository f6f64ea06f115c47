#pragma once
// The stock criterion functions of the interaction engine: the updates that store what a usage event
// reports, the conditions that read it back, the resets and one after-action hook, as one record of
// four maps (`update`, `condition`, `reset`, `afterAction`) of function values.
//
// Each function works on a usage-data slice (a record whose `data` is the interaction's stored
// values) and the criterion's name, which is also the key of its stored value. A day is exactly
// 86400 s of wall-clock time, not a calendar day. Version codes come from the build settings; the
// keys of a version map are texts (they are JSON object keys on disk) and are compared as numbers.
//
// Conditions hold unless they answer false or nothing; they have no side effects. A stored value of
// the wrong kind (a text where a count belongs) reads as absent, so a damaged document never stops
// the program.

#include "platform/core/Value.h"

#include <optional>
#include <string>

namespace platform {
class Engine;
}

namespace mvlibrary::interaction {

// One day of wall-clock time.
inline constexpr double kSecondsPerDay = 86400;

// The text under which a number is stored as a key: whole numbers without a fraction ("5", "10203").
std::string numberKey(double n);
// The number a key stands for: a number as it is, a text that reads wholly as one; nothing otherwise.
std::optional<double> keyNumber(const mv::Value& key);

// The current version code: `versionCode` of the build settings (a number, or a text of one); nothing
// when the settings are missing.
std::optional<double> currentVersionCode(platform::Engine& engine);

// The stored values of a slice (its `data`), made when the slice has none.
mv::TablePtr sliceData(const mv::Value& usageData);

// The record {update, condition, reset, afterAction} of the stock functions, made for the engine.
mv::TablePtr newCommonActions(platform::Engine& engine);

// The module value of "mvlibrary.MVInteraction.MVInteractionCommonActions".
mv::TablePtr commonActions(platform::Engine& engine);

}  // namespace mvlibrary::interaction
