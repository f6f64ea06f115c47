#pragma once
// A call's arguments as one text, "a,b,c", for the call logs tests compare.

#include "platform/core/Value.h"

#include <string>

inline std::string joinArgs(mv::Args args) {
    std::string s;
    for (const auto& v : args)
        s += (s.empty() ? "" : ",") + v.toString();
    return s;
}
