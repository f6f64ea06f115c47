#pragma once
// The game's sounds by key: the records of the audio configuration played, stopped and preloaded
// through the program's one player, so that screens name a sound ("kSFXButton1") and never a file.

#include "platform/core/Value.h"

#include <string_view>

namespace platform {
class Engine;
}

namespace game::sounds {

// The record of `key` in the audio configuration's sounds; nil when there is none.
mv::Value sound(platform::Engine& engine, std::string_view key);
// Plays or stops the sound of `key` (the player's rules: switches, warnings for a missing sound).
void play(platform::Engine& engine, std::string_view key);
void stop(platform::Engine& engine, std::string_view key);
// Preloads the group of `key` ("kGeneralSoundGroup", "kGameSoundGroup").
void loadGroup(platform::Engine& engine, std::string_view key);

}  // namespace game::sounds
