#pragma once
// How the ad managers read the ads document: a downloaded text that nobody checked, so every field is
// taken only when it has the kind it should have, and a field of another kind counts as absent.
//
// The readers answer nothing (or the caller's default) for a missing record, a missing field and a
// field of the wrong kind alike; nothing in a document can stop the program.

#include "platform/core/Value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mvlibrary::ads::document {

// A number field, or none.
std::optional<double> number(const mv::TablePtr& record, std::string_view key);
// The first of the keys that holds a number, else `fallback`.
double numberOf(const mv::TablePtr& record, std::initializer_list<std::string_view> keys, double fallback);
// A boolean field, else `fallback`.
bool flag(const mv::TablePtr& record, std::string_view key, bool fallback);
// A text field, or none.
std::optional<std::string> text(const mv::TablePtr& record, std::string_view key);
// A record field, or null.
mv::TablePtr record(const mv::TablePtr& record, std::string_view key);
// A list of texts, or none when the field is not a list or holds anything but texts.
std::optional<std::vector<std::string>> texts(const mv::TablePtr& record, std::string_view key);
// The records of a section that is a list of records or an object whose values are records, in the
// section's order; values of other kinds are left out.
std::vector<mv::TablePtr> records(const mv::Value& section);

// Whether an entry's "type" list names the ad type.
bool hasType(const mv::TablePtr& entry, std::string_view type);

}  // namespace mvlibrary::ads::document
