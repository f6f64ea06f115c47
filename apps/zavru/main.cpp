#include "game/EntrySequence.h"
#include "platform/Engine.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "--version") {
        std::puts("zavru " ZAVRU_VERSION);
        return 0;
    }
    platform::Engine engine;
    game::runEntrySequence(engine);
    return 0;
}
