#pragma once
// The program's command line, parsed without side effects so that every flag and error is testable.

#include "platform/time/Clock.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

struct CommandLine {
    bool headless = false;
    std::optional<std::uint64_t> frames;
    std::optional<double> seconds;
    std::string screenshot;  // the last frame
    std::uint64_t screenshotEvery = 0;
    std::string screenshotDir;
    std::string input;  // a JSON input script
    std::optional<std::uint64_t> seed;
    std::string documents;
    int width = 960, height = 640;
    bool fullscreen = false;
    std::string device = "desktop";  // a device profile standing in for a phone or tablet
    std::string analyticsLog;        // a local tracker writes each analytics call to this file
    std::string serviceUrl;          // base address of the maker's service host
    // The wall clock's starting moment, in local calendar fields (--clock YYYY-MM-DDTHH:MM:SS).
    std::optional<DateFields> clock;
    bool help = false, version = false;
};

struct ParsedCommandLine {
    std::optional<CommandLine> options;  // nothing on error
    std::string error;                   // one line, without the hint
};

// `args` without the program name. Options take their value as the next argument or after "=".
ParsedCommandLine parseCommandLine(std::span<const std::string_view> args);

// The line after every command-line error, which exits with kBadValueExit.
inline constexpr std::string_view kHelpHint = "Try 'zavru --help'.";
inline constexpr int kBadValueExit = 2;

// The --help text of `program`, which takes these options.
std::string usage(std::string_view program = "zavru");

}  // namespace platform
