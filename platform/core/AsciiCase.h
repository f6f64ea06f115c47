#pragma once
// Names compared without regard to ASCII letter case, as protocols and markup compare them (HTTP header
// names, HTML tag names).

#include <algorithm>
#include <cctype>
#include <string_view>

namespace platform {

inline bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace platform
