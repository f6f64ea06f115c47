#pragma once
// The program's one player of sounds and music. It plays sound records (file, isBackground, loops,
// fadein, fadeout, duration, channel, mediaAPIType) and knows them by the identity of the record:
// two records of one file are two sounds. It loads them once (music as streams, effects into memory,
// on Android short effects as event sounds), plays them on the engine's numbered channels and
// remembers which record it started on which channel, so that a record, or a group of records, can
// later be paused, resumed, faded out or stopped.
//
// A variant list is a record whose list part holds sound records and whose `mode` is
// "sequentialLoop" (in turn) or anything else (at random, never the same variant twice in a row); it
// is played and stopped like a sound, and its variants are loaded, grouped and recorded one by one.
// A group is a set: sound record -> true.
//
// Music obeys the music switch, everything else the effects switch; both live in the settings and
// both fall silent while a rewarded video plays. Misuse with nothing to act on (a nil sound or group)
// prints a warning and does nothing; a record without a file, a fade time that is not a number or a
// group that is not a record stops with mv::Error.

#include "platform/core/Value.h"
#include "platform/media/Audio.h"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVSettingsFile;

// Settings keys of the two switches (booleans; a missing key counts as on).
inline constexpr std::string_view kMVBgmEnabled = "kMVBgmEnabled";
inline constexpr std::string_view kMVSfxEnabled = "kMVSfxEnabled";
// The rewarded-video signals on the default notification centre.
inline constexpr std::string_view kMVAdsWillStartVideo = "kMVAdsWillStartVideo";
inline constexpr std::string_view kMVAdsDidStopVideo = "kMVAdsDidStopVideo";

class MVAudio final : public mv::Object {
public:
    struct Played {
        int channel = 0;  // 0: the engine refused the play
        std::shared_ptr<platform::AudioSource> source;
    };
    struct Stopped {
        int count = 0;
        bool ok = false;
    };

    // The player of an engine as its module loads: the iOS audio session, the two switches, the
    // rewarded-video listeners and a master volume of 1.
    static std::shared_ptr<MVAudio> create(platform::Engine& engine);
    // The module value of an engine (null when it cannot be loaded).
    static std::shared_ptr<MVAudio> of(platform::Engine& engine);

    MVAudio(platform::Engine& engine, std::shared_ptr<MVSettingsFile> settings);
    std::string_view typeName() const override { return "MVAudio"; }

    // --------------------------------------------------------------------------------- loading
    // The new handle; null when the sound was loaded already, could not be loaded, or on a warning.
    platform::SoundPtr loadSound(const mv::Value& soundInfo);
    // Nothing (with a warning) for no sound.
    std::optional<bool> soundIsLoaded(const mv::Value& soundInfo);
    void loadSoundGroup(const mv::Value& group);

    // --------------------------------------------------------------------------------- playing
    // The channel and source; channel 0 when the engine refused; nothing when nothing was played
    // (switch off, video playing, muted group, an Android event sound, a warning).
    std::optional<Played> playSound(const mv::Value& sound, double volume = 1, double pitch = 1,
                                    const mv::Value& onComplete = {});
    // Channels stopped and success; nothing on a warning.
    std::optional<Stopped> stopSound(const mv::Value& sound, bool shouldDispose = false);
    // 0 and true; nothing on a warning or for an Android effect of the older media kinds.
    std::optional<Stopped> stopWithFadeOut(const mv::Value& soundInfo, const mv::Value& timeMs,
                                           bool shouldDispose = false);
    void pauseSound(const mv::Value& soundInfo);
    void resumeSound(const mv::Value& soundInfo);
    void setSoundVolume(const mv::Value& soundInfo, double volume);

    // --------------------------------------------------------------------------------- groups
    void pauseGroup(const mv::Value& group);
    void resumeGroup(const mv::Value& group);
    void stopGroup(const mv::Value& group, bool shouldDispose = false);
    void muteGroup(const mv::Value& group, bool keepPlaying = false);
    void unmuteGroup(const mv::Value& group);
    // The muted groups: group -> true.
    const mv::TablePtr& mutedGroups() const { return mutedGroups_; }

    // Stop every loaded music, every loaded effect, or every loaded sound.
    Stopped stopBgm(bool shouldDispose = false);
    Stopped stopSfx(bool shouldDispose = false);
    Stopped stopAll(bool shouldDispose = false);

    // --------------------------------------------------------------------------------- switches
    bool initEnableBgm();
    bool initEnableSfx();
    bool getEnableBgm() const { return isBgmEnabled_ && !temporarilyDisabled_; }
    bool getEnableSfx() const { return isSfxEnabled_ && !temporarilyDisabled_; }
    void setEnableBgm(bool enabled, bool force = false);
    void setEnableSfx(bool enabled, bool force = false);
    bool isBgmEnabled() const { return isBgmEnabled_; }
    bool isSfxEnabled() const { return isSfxEnabled_; }
    bool temporarilyDisabled() const { return temporarilyDisabled_; }

    // --------------------------------------------------------------------------------- channels
    // Each answers the number of channels the engine acted on, and true; a stop forgets the channel.
    Stopped stopChannels(const std::vector<int>& channels);
    Stopped pauseChannels(const std::vector<int>& channels);
    Stopped resumeChannels(const std::vector<int>& channels);
    void pauseAllChannels();
    void resumeAllChannels();
    // The channels on which the record plays (or is paused) now.
    std::vector<int> channelsOf(const mv::Value& soundInfo);

    // The rewarded-video signals (also reached through the notification centre).
    void videoWillStart();
    void videoDidStop();

private:
    struct Loaded {
        mv::TablePtr info;
        platform::SoundPtr handle;
        std::size_t order;
    };
    struct ChannelRecord {
        mv::TablePtr info;
        std::shared_ptr<platform::AudioSource> source;
    };
    struct LastVariant {
        std::weak_ptr<mv::Table> list;  // never keeps the list alive
        std::size_t index;
    };

    platform::Audio& audio();
    void print(std::string_view text);
    bool isOldMediaEffect(const mv::Table& info) const;
    platform::SoundPtr handleOf(const mv::Table* info) const;
    // Whether the engine plays (or holds paused) the record's sound on the channel.
    bool isLive(int channel, const mv::TablePtr& info);
    void dispose(const mv::TablePtr& info);
    // The variant a play of the list takes now, moving the list on.
    mv::Value nextVariant(const mv::TablePtr& list);
    std::optional<std::size_t> lastVariant(const mv::Table* list) const;
    bool isMuted(const mv::TablePtr& info) const;
    std::vector<mv::TablePtr> loadedWhere(int music) const;  // music: 1 music, 0 effects, -1 both
    Stopped stopLoaded(int music, bool shouldDispose);
    // The group's members; stops for a group that is not a record.
    static std::vector<mv::Value> members(const mv::Value& group, std::string_view operation);

    platform::Engine& engine_;
    std::shared_ptr<MVSettingsFile> settings_;
    bool android_ = false;
    bool otherAudioAtLaunch_ = false;
    bool isBgmEnabled_ = true, isSfxEnabled_ = true, temporarilyDisabled_ = false;
    mv::TablePtr mutedGroups_ = mv::table();
    std::unordered_map<const mv::Table*, Loaded> loaded_;
    std::size_t loadCount_ = 0;
    std::map<int, ChannelRecord> channels_;
    std::unordered_map<const mv::Table*, LastVariant> lastVariants_;
    // What a rewarded video paused: channel -> the record then on it.
    std::map<int, mv::TablePtr> pausedForVideo_;
};

using MVAudioPtr = std::shared_ptr<MVAudio>;

}  // namespace mvlibrary
