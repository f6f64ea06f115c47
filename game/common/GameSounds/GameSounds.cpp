/*
 * Looks a key up in one section of the "MVAudioConfig" module on each call and hands the record
 * found to the audio player. Nothing is kept here between calls, and without a player the calls do
 * nothing.
 */
#include "game/common/GameSounds/GameSounds.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/media/MVAudio.h"
#include "platform/app/Engine.h"

#include <string>

namespace game::sounds {

namespace {
// Gives null both when the configuration is not a table and when it lacks the section, so callers
// test one result.
mv::TablePtr part(platform::Engine& engine, const char* name) {
    const mv::TablePtr config = mvlibrary::requireConfig(engine, "MVAudioConfig").tableOr(nullptr);
    return config ? config->table(name) : nullptr;
}
}  // namespace

mv::Value sound(platform::Engine& engine, std::string_view key) {
    const mv::TablePtr sounds = part(engine, "sounds");
    return sounds ? sounds->get(std::string(key)) : mv::Value();
}

void play(platform::Engine& engine, std::string_view key) {
    if (const auto audio = mvlibrary::MVAudio::of(engine)) (void)audio->playSound(sound(engine, key));
}

void stop(platform::Engine& engine, std::string_view key) {
    const mv::Value record = sound(engine, key);
    // Unlike play, which passes a nil record on to the player, an unknown key ends here.
    if (record.isNil()) return;
    if (const auto audio = mvlibrary::MVAudio::of(engine)) (void)audio->stopSound(record);
}

void loadGroup(platform::Engine& engine, std::string_view key) {
    const mv::TablePtr groups = part(engine, "groups");
    const mv::Value group = groups ? groups->get(std::string(key)) : mv::Value();
    if (group.isNil()) return;
    if (const auto audio = mvlibrary::MVAudio::of(engine)) audio->loadSoundGroup(group);
}

}  // namespace game::sounds
