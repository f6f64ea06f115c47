/*
 * Parses the command line, answers help and version requests directly, and otherwise runs the
 * program with the game's entry sequence as its start-up callback. Options that fail to parse end
 * the process with an error code before the engine is started.
 */
#include "game/app/EntrySequence.h"
#include "platform/app/App.h"
#include "platform/app/CommandLine.h"
#include "platform/core/Modules.h"

#include <SDL.h>
#include <cstdio>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    // Skips the program name; the views point into argv, which outlives them.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto parsed = platform::parseCommandLine(args);
    if (!parsed.options) {
        std::fprintf(stderr, "zavru: %s\n%s\n", parsed.error.c_str(), platform::kHelpHint.data());
        return platform::kBadValueExit;
    }
    if (parsed.options->help) {
        std::fputs(platform::usage().c_str(), stdout);
        return 0;
    }
    if (parsed.options->version) {
        std::puts("zavru " ZAVRU_VERSION);
        return 0;
    }
    const int rc = platform::runProgram(*parsed.options, ZAVRU_RESOURCE_DIR,
                                        [](platform::Engine& engine) { game::runEntrySequence(engine); });
    SDL_Quit();  // also closes what SDL opened for the desktop session (its bus connection)
    return rc;
}
