#pragma once
// What the gallery's end-to-end tests read back from a headless run: the readout lines a page
// printed, and the file name of a numbered screenshot.

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

// The records of every printed line that `parse(line, record)` accepts, in order; other lines are
// passed over.
template <class Record, class Parse>
std::vector<Record> readouts(const std::string& output, Parse parse) {
    std::vector<Record> out;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        Record r{};
        if (parse(line, r)) out.push_back(r);
    }
    return out;
}

// The screenshot of `frame` under a prefix ending in "frame-" ("…/frame-000054.png").
inline std::string frameFile(const std::string& prefix, int frame) {
    char name[16];
    std::snprintf(name, sizeof name, "%06d.png", frame);
    return prefix + name;
}

}  // namespace testing_support
