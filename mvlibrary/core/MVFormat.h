#pragma once
// The one formatter of format texts ("%d", "LEVEL %02d", "%s/%s"): the printf conversions, taking
// their values from a list of mv::Values. A conversion without a value, or with a value of the
// wrong kind, is a programming error (mv::Error) and never reads past the values given, so a
// format that comes from data cannot make the program read what is not there.
//
// Conversions: d i (the number's whole part: the fraction is dropped), u o x X c, e E f F g G a A,
// s (a text, or a number in its text form), and %%. Flags "-+ #0", a width and a precision of at
// most two digits each; "*" and length modifiers are refused.

#include "platform/core/Value.h"

#include <string>
#include <string_view>

namespace mvlibrary::format {

// `format` with its conversions filled from `values` in order; values left over are ignored.
std::string formatValues(std::string_view format, mv::Args values);

// The number of conversions that take a value.
std::size_t conversionCount(std::string_view format);

}  // namespace mvlibrary::format
