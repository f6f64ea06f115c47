// zavru-gallery: the toolkit's controls on numbered pages, with the game's frames and fonts. It takes
// the game's flags (--headless, --input, --screenshot, ...) and one of its own, --page N or --page
// NAME, the page to open first.

#include "game/app/EntrySequence.h"
#include "platform/app/App.h"
#include "platform/app/CommandLine.h"
#include "tools/gallery/Gallery.h"

#include <SDL.h>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string_view> args;
    std::string page = "1";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--page" && i + 1 < argc) {
            page = argv[++i];
        } else if (arg.rfind("--page=", 0) == 0) {
            page = std::string(arg.substr(7));
        } else {
            args.push_back(arg);
        }
    }
    const auto first = gallery::findPage(page);
    if (!first) {
        std::fprintf(stderr, "zavru-gallery: no page %s\n", page.c_str());
        return 2;
    }
    const auto parsed = platform::parseCommandLine(args);
    if (!parsed.options) {
        std::fprintf(stderr, "zavru-gallery: %s\nTry 'zavru-gallery --help'.\n", parsed.error.c_str());
        return 2;
    }
    if (parsed.options->help) {
        std::fputs(platform::usage("zavru-gallery").c_str(), stdout);
        std::puts("  --page N|NAME        the gallery page to open first (number keys 1-9 switch pages)");
        for (const auto& p : gallery::pages())
            std::printf("      %d  %s\n", p.number, p.name.c_str());
        return 0;
    }
    if (parsed.options->version) {
        std::puts("zavru-gallery " ZAVRU_VERSION);
        return 0;
    }
    std::unique_ptr<gallery::Gallery> shown;
    const int rc = platform::runProgram(*parsed.options, ZAVRU_RESOURCE_DIR, [&](platform::Engine& engine) {
        // The game's start-up for its records, fonts and library, without its first scene and music.
        game::StartupCalls calls = game::programStartupCalls(engine);
        calls.gotoSceneWithLoading = nullptr;
        calls.playSound = nullptr;
        game::runEntrySequence(engine, calls);
        shown = std::make_unique<gallery::Gallery>(engine, *first);
    });
    shown.reset();
    SDL_Quit();
    return rc;
}
