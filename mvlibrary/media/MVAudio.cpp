/*
 * Plays sounds that are described by plain tables, using each table's identity as the key.
 * loadSound() files a handle under it; playSound() picks a variant, asks the switches and muted
 * groups, loads on demand and notes the channel it got; pausing, resuming and stopping find their
 * channels through those notes. The platform can end a sound or reuse a channel by itself, so
 * channelsOf() checks a note against the sound's handle before it is used. Old-media effects on
 * Android bypass the channel notes. Ad videos pause what is playing and later resume just that.
 */
#include "mvlibrary/media/MVAudio.h"

#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace mvlibrary {

namespace {

std::string fileOf(const mv::Table& info) {
    return info.get("file").toString();
}

bool isMusic(const mv::Table& info) {
    return info.get("isBackground").truthy();
}

// A variant list holds its variants in its list part; a sound record has none.
bool isVariantList(const mv::Value& sound) {
    return sound.isTable() && sound.table()->length() > 0;
}

// A whole number that an int holds, else `fallback` (data never turns into an out-of-range cast).
int intOf(const mv::Value& v, int fallback) {
    std::int64_t n = 0;
    return v.integer(n) && n >= INT32_MIN && n <= INT32_MAX ? static_cast<int>(n) : fallback;
}

// A switch as the settings hold it: missing counts as on.
bool switchValue(const mv::Value& stored) {
    return stored.isNil() || stored.truthy();
}

}  // namespace

MVAudio::MVAudio(platform::Engine& engine, std::shared_ptr<MVSettingsFile> settings)
    : engine_(engine), settings_(std::move(settings)), android_(engine.system().isAndroid()) {}

std::shared_ptr<MVAudio> MVAudio::create(platform::Engine& engine) {
    auto player = std::make_shared<MVAudio>(engine, MVSettingsFile::of(engine));
    if (engine.system().isIos()) {
        // Mixing with other applications' audio: a player who listens to their own music keeps it,
        // and the game stays silent for the launch.
        engine.audio().setAmbientMixMode();
        // Has to be known before the two switches are set up below, since both read it. It is
        // asked once, so music the player starts later does not change it.
        player->otherAudioAtLaunch_ = engine.audio().otherAudioIsPlaying();
    }
    player->initEnableBgm();
    player->initEnableSfx();
    // Without a notification centre the player still works, but it does not pause for ad videos.
    if (const auto centre = requireLibrary(engine, "MVNotification").as<NotificationCentre>()) {
        // The centre keeps the listeners, so they hold the player weakly and do nothing once it is
        // gone.
        std::weak_ptr<MVAudio> weak = player;
        centre->registerListener(kMVAdsWillStartVideo, mv::Value([weak](mv::Args) {
                                     if (auto p = weak.lock()) p->videoWillStart();
                                 }));
        centre->registerListener(kMVAdsDidStopVideo, mv::Value([weak](mv::Args) {
                                     if (auto p = weak.lock()) p->videoDidStop();
                                 }));
    }
    engine.audio().setMasterVolume(1);
    return player;
}

std::shared_ptr<MVAudio> MVAudio::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVAudio").as<MVAudio>();
}

platform::Audio& MVAudio::audio() {
    return engine_.audio();
}

void MVAudio::print(std::string_view text) {
    platform::print(engine_, text);
}

bool MVAudio::isOldMediaEffect(const mv::Table& info) const {
    // On other platforms mediaAPIType is ignored and the sound takes the ordinary route. Music
    // takes that route everywhere, even with the field set.
    return android_ && !isMusic(info) && !info.get("mediaAPIType").isNil();
}

platform::SoundPtr MVAudio::handleOf(const mv::Table* info) const {
    const auto it = loaded_.find(info);
    return it == loaded_.end() ? nullptr : it->second.handle;
}

// ------------------------------------------------------------------------------------- loading

platform::SoundPtr MVAudio::loadSound(const mv::Value& soundInfo) {
    if (soundInfo.isNil()) {
        print("MVAudio : WARNING : Trying to load nil sound");
        return nullptr;
    }
    // A sound already loaded gives null, just like a failed load. Callers that need the handle
    // must ask handleOf(), as playSound() does.
    if (soundInfo.isTable() && loaded_.count(soundInfo.table().get())) return nullptr;
    mv::check(soundInfo.isTable(), "ERROR : MVAudio : loadSound - soundInfo is not a table!");
    const mv::TablePtr& info = soundInfo.table();
    mv::check(info->get("file").isString(), "ERROR : MVAudio : loadSound - sound.file not found!");
    const std::string file = fileOf(*info);
    const std::string path = engine_.resourcePath(file);

    platform::SoundPtr handle;
    if (isMusic(*info)) {
        handle = audio().loadStream(path);
    } else if (isOldMediaEffect(*info)) {
        print("MVAudio : loading sound with old media api : \t" + file);
        // The legacy player plays by file name: nothing to load for it.
        if (info->get("mediaAPIType") != mv::Value("sfx")) return nullptr;
        handle = audio().loadEventSound(path);
    } else {
        handle = audio().loadSound(path);
    }
    if (!handle) {
        print("WARNING : MVAudio : loadSound - could not load sound file: '" + file + "'");
        return nullptr;
    }
    // The entry shares ownership of the table, so the address used as key cannot pass to another
    // table while the entry exists. The running number keeps the load order, which an address does
    // not give.
    loaded_[info.get()] = Loaded{info, handle, loadCount_++};
    return handle;
}

std::optional<bool> MVAudio::soundIsLoaded(const mv::Value& soundInfo) {
    if (soundInfo.isNil()) {
        print("MVAudio : WARNING : Trying to check if nil sound is loaded");
        return std::nullopt;
    }
    return soundInfo.isTable() && loaded_.count(soundInfo.table().get()) > 0;
}

// A group is a set: its keys are the sound records and a truthy value marks membership. Callers
// deal with nil first, because here it throws like any other non-table.
std::vector<mv::Value> MVAudio::members(const mv::Value& group, std::string_view operation) {
    if (!group.isTable()) {
        throw mv::Error("MVAudio : Trying to " + std::string(operation) +
                        " invalid Sound Group, expected table got " +
                        std::string(mv::typeName(group.type())) + " '" + group.toString() + "'");
    }
    std::vector<mv::Value> result;
    // The members are copied out, so the callers act on them after the walk over the group has
    // ended.
    group.table()->forEach([&](const mv::Value& member, const mv::Value& in) {
        if (in.truthy()) result.push_back(member);
    });
    return result;
}

void MVAudio::loadSoundGroup(const mv::Value& group) {
    if (group.isNil()) {
        print("WARNING : MVAudio : Trying to load nil Sound Group");
        return;
    }
    for (const auto& member : members(group, "load"))
        loadSound(member);
}

void MVAudio::dispose(const mv::TablePtr& info) {
    const auto it = loaded_.find(info.get());
    if (it == loaded_.end()) return;
    audio().dispose(it->second.handle);
    loaded_.erase(it);
    // The channel notes go with the handle, as isLive() could no longer match them to anything.
    std::erase_if(channels_, [&](const auto& entry) { return entry.second.info == info; });
}

// ------------------------------------------------------------------------------------- variants

std::optional<std::size_t> MVAudio::lastVariant(const mv::Table* list) const {
    const auto it = lastVariants_.find(list);
    // The map is keyed by address, which a new list may inherit from one that was freed. The weak
    // pointer must still lead to this very list, otherwise the index belongs to the old one and is
    // not used.
    if (it == lastVariants_.end() || it->second.list.lock().get() != list) return std::nullopt;
    return it->second.index;
}

mv::Value MVAudio::nextVariant(const mv::TablePtr& list) {
    const std::size_t n = list->length();
    const std::optional<std::size_t> last = lastVariant(list.get());
    if (last) {
        // Endless music goes on where it is rather than being swapped for another variant.
        const mv::Value current = list->get(*last);
        if (current.isTable() && isMusic(*current.table()) && current.table()->number("loops", 0) < 0)
            return current;
    }
    // Variants are numbered from 1; a list with a single one outside the sequential mode stays at
    // this value.
    std::size_t next = 1;
    if (list->get("mode") == mv::Value("sequentialLoop")) {
        // With three variants: nothing played yet gives 0 % 3 + 1 = 1, after 1 comes 2, and after
        // 3 comes 3 % 3 + 1 = 1 again.
        next = last.value_or(0) % n + 1;
    } else if (n > 1) {
        // Draw among the n - 1 variants other than the last one, each as likely as the others.
        const std::size_t previous =
            last.value_or(static_cast<std::size_t>(engine_.random().range(1, static_cast<std::int64_t>(n))));
        // The argument of value_or is evaluated even when there is a last variant, so two numbers
        // are drawn on each call and the random sequence does not depend on the history.
        next = static_cast<std::size_t>(engine_.random().range(1, static_cast<std::int64_t>(n) - 1));
        // Skips over the previous variant: with four variants and 2 played last, the draw is 1 to
        // 3, where 1 stays 1, 2 becomes 3 and 3 becomes 4.
        if (previous <= next) ++next;
    }
    // Dropping the records of lists that are gone keeps the map as small as the live lists.
    std::erase_if(lastVariants_, [](const auto& entry) { return entry.second.list.expired(); });
    lastVariants_[list.get()] = LastVariant{list, next};
    return list->get(next);
}

// ------------------------------------------------------------------------------------- playing

bool MVAudio::isMuted(const mv::TablePtr& info) const {
    bool muted = false;
    // One muted group is enough to mute a sound. Membership is read at the time of asking, so a
    // sound added to a group that is already muted is muted too.
    mutedGroups_->forEach([&](const mv::Value& group, const mv::Value& on) {
        if (on.truthy() && group.isTable() && group.table()->get(mv::Value(info)).truthy()) muted = true;
    });
    return muted;
}

bool MVAudio::isLive(int channel, const mv::TablePtr& info) {
    const platform::SoundPtr handle = handleOf(info.get());
    // The handle is tested first so that a sound that is not loaded cannot match a channel whose
    // sound is null as well.
    return handle && audio().soundOn(channel) == handle;
}

// Finds the channels where this sound is still playing or paused and, on the way, drops its
// outdated notes. The result is a separate vector, so callers may erase from channels_ while going
// through it.
std::vector<int> MVAudio::channelsOf(const mv::Value& soundInfo) {
    std::vector<int> result;
    if (!soundInfo.isTable()) return result;
    const mv::TablePtr& info = soundInfo.table();
    for (auto it = channels_.begin(); it != channels_.end();) {
        if (it->second.info != info) {
            ++it;
        } else if (isLive(it->first, info)) {
            result.push_back(it->first);
            ++it;
        } else {
            // The sound ended by itself, or another player took the channel: nothing of ours is there.
            it = channels_.erase(it);
        }
    }
    return result;
}

std::optional<MVAudio::Played> MVAudio::playSound(const mv::Value& sound, double volume, double pitch,
                                                  const mv::Value& onComplete) {
    if (sound.isNil()) {
        print("WARNING : MVAudio : playSound - soundInfo is nil!");
        return std::nullopt;
    }
    // The variant is settled before the switches are asked, because music and effects in a list
    // may have different ones. The draw therefore counts as the last variant even if the play is
    // then refused.
    const mv::Value chosen = isVariantList(sound) ? nextVariant(sound.table()) : sound;
    mv::check(chosen.isTable(), "ERROR : MVAudio : loadSound - soundInfo is not a table!");
    const mv::TablePtr& info = chosen.table();

    if (isMusic(*info) ? !getEnableBgm() : !getEnableSfx()) return std::nullopt;
    if (isMuted(info)) return std::nullopt;
    // Loading on demand keeps an unprepared sound from being skipped, at the cost of loading at
    // the moment of play. The handle is looked up afterwards and is null if the load failed.
    if (!loaded_.count(info.get())) {
        print("WARNING : MVAudio : playSound - playing sound was not loaded (will load sound file: '" +
              info->get("file").toString() + "')");
        loadSound(chosen);
    }
    const platform::SoundPtr handle = handleOf(info.get());

    // These players report no channel, so nothing is noted and nullopt is returned. An event sound
    // gets neither volume nor pitch nor callback; the legacy player gets the volume alone.
    if (isOldMediaEffect(*info)) {
        if (info->get("mediaAPIType") == mv::Value("sfx")) {
            audio().playEventSound(handle);
        } else {
            audio().setLegacyVolume(volume);
            audio().playLegacy(engine_.resourcePath(fileOf(*info)));
        }
        return std::nullopt;
    }

    // Applies to music only, so the same effect may sound on several channels at once.
    if (const std::vector<int> on = isMusic(*info) ? channelsOf(chosen) : std::vector<int>{}; !on.empty()) {
        // A track already on a channel goes on there: a second copy would only be refused, and
        // the callers that play the theme cannot know whether it plays.
        const int ch = on.front();
        if (audio().isPaused(ch)) audio().resume(ch);
        // The volume, pitch and callback of this call are not applied to the track already there.
        return Played{ch, channels_[ch].source};
    }

    platform::PlayOptions options;
    options.loops = intOf(info->get("loops"), 0);
    options.duration = info->number("duration", -1);
    options.onComplete = onComplete;
    platform::PlayResult result;
    const mv::Value channel = info->get("channel");
    if (channel.isTable()) {
        const auto& list = channel.table()->items();
        // Tries the channels in their listed order and keeps the first that accepts: for 2 and 3,
        // a refusal on 2 leads to 3. If both refuse, the last result carries channel 0 and is
        // reported as a failure below.
        for (const auto& c : list) {
            options.channel = intOf(c, -1);  // no such channel: refused, never "any"
            result = audio().play(handle, options);
            if (result.channel != 0) break;
        }
        // An empty list names no channel, so the options keep their default one.
        if (list.empty()) result = audio().play(handle, options);
    } else {
        options.channel = channel.isNil() ? 0 : intOf(channel, -1);
        result = audio().play(handle, options);
    }

    if (result.channel == 0) {
        print("WARNING: MVAudio : playSound - Failed on audio.play!");
        // An empty Played marks a play that the platform refused; nullopt stands for one that was
        // switched off, muted or handed to the old media players.
        return Played{};
    }
    const int ch = result.channel;
    // Replaces any older note for this channel, whose sound has ended or been displaced.
    channels_[ch] = ChannelRecord{info, result.source};
    audio().setVolume(ch, volume);
    audio().setMaxVolume(ch, volume);
    if (result.source) audio().setPitch(*result.source, pitch);
    if (const mv::Value fadein = info->get("fadein"); fadein.isNumber()) {
        // Up from silence; the maximum holds it at the asked volume.
        audio().setVolume(ch, 0);
        audio().fade(ch, fadein.number(), 1);
    }
    return Played{ch, result.source};
}

// ------------------------------------------------------------------------------------- stopping

std::optional<MVAudio::Stopped> MVAudio::stopSound(const mv::Value& sound, bool shouldDispose) {
    if (sound.isNil()) {
        print("MVAudio : WARNING : Trying to stop nil sound");
        return std::nullopt;
    }
    mv::Value chosen = sound;
    if (isVariantList(sound)) {
        const mv::TablePtr& list = sound.table();
        const auto last = lastVariant(list.get());
        // The index is read before the entry is erased, since it names the variant to stop. A
        // second stop of the same list then finds none and answers a count of 0 and false.
        lastVariants_.erase(list.get());  // the next play starts afresh
        if (!last) return Stopped{0, false};
        chosen = list->get(*last);
    }
    mv::check(chosen.isTable(), "ERROR : MVAudio : stopSound - soundInfo is not a table!");
    const mv::TablePtr& info = chosen.table();

    if (isOldMediaEffect(*info)) {
        // An event sound cannot be stopped; it is short.
        if (info->get("mediaAPIType") == mv::Value("sound")) audio().stopLegacy();
        return Stopped{1, true};
    }
    // A record with its own fadeout time is not cut off, so its stop reports a count of 0 even if
    // channels were playing.
    if (const mv::Value fadeout = info->get("fadeout"); !fadeout.isNil()) {
        return stopWithFadeOut(chosen, fadeout, shouldDispose);
    }
    // The channels are stopped before the handle is disposed of or rewound, so neither happens
    // under a playing sound.
    const Stopped stopped = stopChannels(channelsOf(chosen));
    if (shouldDispose) {
        dispose(info);
    } else if (const auto handle = handleOf(info.get())) {
        audio().rewind(handle);  // music starts from its beginning when played again
    }
    return Stopped{stopped.count, true};
}

std::optional<MVAudio::Stopped> MVAudio::stopWithFadeOut(const mv::Value& soundInfo, const mv::Value& timeMs,
                                                         bool shouldDispose) {
    if (soundInfo.isNil()) {
        print("MVAudio : WARNING : Trying to stop nil sound");
        return std::nullopt;
    }
    mv::check(timeMs.isNumber(), "ERROR : MVAudio : fadeOutSound - number expected got " +
                                     std::string(mv::typeName(timeMs.type())) +
                                     " instead in 'time' argument!");
    mv::check(soundInfo.isTable(), "ERROR : MVAudio : stopWithFadeOut - soundInfo is not a table!");
    const mv::TablePtr& info = soundInfo.table();
    if (isOldMediaEffect(*info)) {
        if (info->get("mediaAPIType") == mv::Value("sound")) audio().stopLegacy();
        return std::nullopt;
    }
    const std::vector<int> fading = channelsOf(soundInfo);
    for (const int ch : fading) {
        audio().fadeOut(ch, timeMs.number());
        channels_.erase(ch);  // forgotten at once: later pauses and stops leave the fade alone
    }
    // A sound that is fading still needs its handle, so it stays loaded even when disposal was
    // asked for; it is disposed of here only if it was on no channel.
    if (fading.empty() && shouldDispose) dispose(info);
    return Stopped{0, true};
}

void MVAudio::pauseSound(const mv::Value& soundInfo) {
    if (soundInfo.isNil()) {
        print("MVAudio : WARNING : Trying to pause nil sound");
        return;
    }
    pauseChannels(channelsOf(soundInfo));
}

void MVAudio::resumeSound(const mv::Value& soundInfo) {
    if (soundInfo.isNil()) {
        print("MVAudio : WARNING : Trying to resume nil sound");
        return;
    }
    resumeChannels(channelsOf(soundInfo));
}

void MVAudio::setSoundVolume(const mv::Value& soundInfo, double volume) {
    if (soundInfo.isNil()) {
        print("MVAudio : WARNING : Trying to set volume of nil sound");
        return;
    }
    for (const int ch : channelsOf(soundInfo))
        audio().setVolume(ch, volume);
}

// ------------------------------------------------------------------------------------- groups

void MVAudio::pauseGroup(const mv::Value& group) {
    if (group.isNil()) {
        print("WARNING : MVAudio : Trying to pause nil Sound Group");
        return;
    }
    for (const auto& member : members(group, "pause"))
        pauseSound(member);
}

void MVAudio::resumeGroup(const mv::Value& group) {
    if (group.isNil()) {
        print("WARNING : MVAudio : Trying to resume nil Sound Group");
        return;
    }
    for (const auto& member : members(group, "resume"))
        resumeSound(member);
}

void MVAudio::stopGroup(const mv::Value& group, bool shouldDispose) {
    if (group.isNil()) {
        print("WARNING : MVAudio : Trying to stop nil Sound Group");
        return;
    }
    for (const auto& member : members(group, "stop"))
        stopSound(member, shouldDispose);
}

void MVAudio::muteGroup(const mv::Value& group, bool keepPlaying) {
    if (group.isNil()) {
        print("MVAudio : WARNING : Trying to mute nil sound group");
        return;
    }
    // Called only for its check: a group that is not a table throws here, before anything is
    // stopped or muted.
    members(group, "mute");
    // Stops without disposing, so the sounds can be played after unmuting without another load.
    if (!keepPlaying) stopGroup(group, false);
    mutedGroups_->set(group, true);
}

void MVAudio::unmuteGroup(const mv::Value& group) {
    if (group.isNil()) {
        print("MVAudio : WARNING : Trying to unmute nil sound group");
        return;
    }
    // Lets the group's sounds play again but restarts none of them. A value that is not a table is
    // ignored here, while muteGroup() throws for it.
    if (group.isTable()) mutedGroups_->set(group, mv::Value());
}

// Selects by kind: 1 gives music, 0 gives effects and a negative number gives both.
std::vector<mv::TablePtr> MVAudio::loadedWhere(int music) const {
    std::vector<const Loaded*> entries;
    for (const auto& [key, entry] : loaded_) {
        if (music < 0 || isMusic(*entry.info) == (music == 1)) entries.push_back(&entry);
    }
    // In the order they were loaded, so that runs repeat.
    std::sort(entries.begin(), entries.end(),
              [](const Loaded* a, const Loaded* b) { return a->order < b->order; });
    std::vector<mv::TablePtr> result;
    for (const Loaded* e : entries)
        result.push_back(e->info);
    return result;
}

MVAudio::Stopped MVAudio::stopLoaded(int music, bool shouldDispose) {
    Stopped total{0, true};
    // Goes through a list of its own because stopSound() may dispose of a sound and erase its
    // entry from loaded_. With nothing loaded the total is a count of 0 and true.
    for (const auto& info : loadedWhere(music)) {
        const auto stopped = stopSound(info, shouldDispose);
        total.count += stopped ? stopped->count : 0;
        total.ok = total.ok && stopped && stopped->ok;
    }
    return total;
}

MVAudio::Stopped MVAudio::stopBgm(bool shouldDispose) {
    return stopLoaded(1, shouldDispose);
}
MVAudio::Stopped MVAudio::stopSfx(bool shouldDispose) {
    return stopLoaded(0, shouldDispose);
}
MVAudio::Stopped MVAudio::stopAll(bool shouldDispose) {
    return stopLoaded(-1, shouldDispose);
}

// ------------------------------------------------------------------------------------- switches

bool MVAudio::initEnableBgm() {
    const mv::Value stored = settings_ ? settings_->read(std::string(kMVBgmEnabled)) : mv::Value();
    // The result is not written back, so silence caused by other audio lasts for this launch and
    // leaves the player's stored choice as it was.
    isBgmEnabled_ = switchValue(stored) && !otherAudioAtLaunch_;
    return isBgmEnabled_;
}

bool MVAudio::initEnableSfx() {
    const mv::Value stored = settings_ ? settings_->read(std::string(kMVSfxEnabled)) : mv::Value();
    isSfxEnabled_ = switchValue(stored) && !otherAudioAtLaunch_;
    return isSfxEnabled_;
}

void MVAudio::setEnableBgm(bool enabled, bool force) {
    // The flag can differ from the stored setting: with music stored as on and other audio at
    // launch, the flag is off, so turning music off changes nothing unless force is given, which
    // writes the setting all the same.
    if (enabled == isBgmEnabled_ && !force) return;
    isBgmEnabled_ = enabled;
    if (settings_) settings_->write(std::string(kMVBgmEnabled), enabled);
    // The handles stay loaded, so music can be played again once the switch is on. Switching on
    // restarts nothing by itself.
    if (!enabled) stopBgm(false);
}

void MVAudio::setEnableSfx(bool enabled, bool force) {
    if (enabled == isSfxEnabled_ && !force) return;
    isSfxEnabled_ = enabled;
    if (settings_) settings_->write(std::string(kMVSfxEnabled), enabled);
    // Reaches effects that have a loaded_ entry and likewise keeps them loaded.
    if (!enabled) stopSfx(false);
}

// ------------------------------------------------------------------------------------- channels

MVAudio::Stopped MVAudio::stopChannels(const std::vector<int>& channels) {
    int count = 0;
    for (const int ch : channels) {
        // An answer of -1 is left out of the count, but the note is removed in either case.
        if (const int n = audio().stop(ch); n != -1) count += n;
        channels_.erase(ch);
    }
    return Stopped{count, true};
}

MVAudio::Stopped MVAudio::pauseChannels(const std::vector<int>& channels) {
    int count = 0;
    for (const int ch : channels) {
        // Unlike stopping, pausing keeps the note, because resumeSound() finds the channel through
        // it.
        if (const int n = audio().pause(ch); n != -1) count += n;
    }
    return Stopped{count, true};
}

MVAudio::Stopped MVAudio::resumeChannels(const std::vector<int>& channels) {
    int count = 0;
    for (const int ch : channels) {
        if (const int n = audio().resume(ch); n != -1) count += n;
    }
    return Stopped{count, true};
}

void MVAudio::pauseAllChannels() {
    std::vector<int> all;
    // Covers the channels noted by playSound(). One that stopWithFadeOut() has released is no
    // longer among them and goes on fading.
    for (const auto& [ch, record] : channels_)
        all.push_back(ch);
    pauseChannels(all);
}

void MVAudio::resumeAllChannels() {
    std::vector<int> all;
    // Makes no difference between reasons for a pause, so a sound paused on its own by
    // pauseSound() is resumed as well.
    for (const auto& [ch, record] : channels_)
        all.push_back(ch);
    resumeChannels(all);
}

// ------------------------------------------------------------------------------------- videos

void MVAudio::videoWillStart() {
    temporarilyDisabled_ = true;
    // Added to what an earlier video start paused: a second start before the stop must not make
    // the player forget the channels the first one paused.
    std::vector<int> playing;
    for (const auto& [ch, record] : channels_) {
        // A sound that was already paused is not recorded, so it stays paused when the video ends.
        if (isLive(ch, record.info) && audio().isPlaying(ch)) {
            playing.push_back(ch);
            pausedForVideo_[ch] = record.info;
        }
    }
    pauseChannels(playing);
}

void MVAudio::videoDidStop() {
    temporarilyDisabled_ = false;
    std::vector<int> again;
    for (const auto& [ch, info] : pausedForVideo_) {
        // Only what the video paused: a channel stopped or taken by another sound meanwhile is left be.
        const auto record = channels_.find(ch);
        // All three tests are needed: the note must exist, belong to the same sound, and the
        // channel must still carry that sound's handle.
        if (record != channels_.end() && record->second.info == info && isLive(ch, info)) again.push_back(ch);
    }
    // Emptied so that another stop notification without a new start resumes nothing.
    pausedForVideo_.clear();
    resumeChannels(again);
}

namespace {

const platform::RegisterModule registration("mvlibrary.MVAudio", [](platform::Engine& engine) {
    return mv::Value(MVAudio::create(engine));
});

}  // namespace

}  // namespace mvlibrary
