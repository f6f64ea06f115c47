#pragma once
// The wave generator of a run ("Screens.ScreenGame.WavesIterator"): hands out the waves of the tag
// table "waves" in the order of its `progression`, without end. A step is one wave record or a list
// of alternatives; a first pass goes through every step once, then the last step repeats for ever.
//
// From a list of k >= 2 alternatives one is drawn evenly, except that the one chosen last time is
// left out, so the repetition never hands out the same alternative twice in a row. The first pass
// forgets the last choice before each step; the memory, one per engine (one run exists at a time),
// carries over from the last step of the first pass into the repetition. Each wave handed out is a
// copy of its record with `index` set to its step number (from 1).

#include "platform/core/Value.h"

#include <cstddef>
#include <memory>
#include <string_view>

namespace platform {
class Engine;
}

namespace game::run {

inline constexpr std::string_view kWavesIteratorModule = "Screens.ScreenGame.WavesIterator";

class WavesIterator {
public:
    // A generator over the progression of "waves", read once per engine when the module loads.
    static std::shared_ptr<WavesIterator> create(platform::Engine& engine);
    // A generator over another progression (a list of steps), with the engine's memory.
    static std::shared_ptr<WavesIterator> create(platform::Engine& engine, mv::TablePtr progression);
    // The engine's progression of "waves".
    static mv::TablePtr defaultProgression(platform::Engine& engine);

    // The next wave; null only for an empty progression.
    mv::TablePtr next();

    struct Memory;
    WavesIterator(platform::Engine& engine, mv::TablePtr progression, std::shared_ptr<Memory> memory);

private:
    mv::TablePtr choose(const mv::Value& step);

    platform::Engine& engine_;
    mv::TablePtr progression_;
    std::shared_ptr<Memory> memory_;
    std::size_t handedOut_ = 0;
};

}  // namespace game::run
