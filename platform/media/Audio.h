#pragma once
// The engine's audio: sounds played on numbered channels with volumes, caps, fades, pause and
// resume, over SDL_mixer.
//
// - Channels are numbered 1 .. kChannels; 0 in an answer means "could not play", 0 as an argument
//   of stop/pause/resume/fade/fadeOut/setVolume means "every channel".
// - The mixing of channels is ours; SDL_mixer opens the device and decodes files that are not MP3.
//   Windowed, the device's thread mixes the channels as the sound card asks for samples; headless,
//   update(now) mixes them into the silent device up to the frame clock's time, so a sound holds its
//   channel for its length in the run's own time and ends where it would end in the window.
// - MP3 files (music and effects) are decoded as they play: loading reads the file and its length,
//   and the mixer decodes the samples a block ahead of where it plays, keeping what it decoded for
//   loops, rewinds and later plays; other files are decoded whole at load. A stream keeps one
//   position: playing a stream that is already on a channel is refused (answers 0) instead of
//   starting a second copy of the music.
// - Volumes: a channel plays at min(volume, max volume) x master volume. Volumes above 1 are kept
//   relative to 1 (a sound at 1.3 is 1.3 times as loud as one at 1) because every channel is mixed
//   with a headroom of kVolumeHeadroom; louder than that clips to it.
// - Fades and the end of a fade-out run on the frame clock: update() moves them.
// - onComplete is a value: a function called with the event, or a record whose method `audio` is
//   called with (record, event). The event is {name = "audio", channel, handle, completed}, where
//   completed is true when the sound played to its end (or its duration ran out) and false when it
//   was stopped. It is always delivered from update(), never from inside the call that stopped it.
// - The phone kinds of sound run here too, so the program's Android and iOS branches can: short
//   event sounds (played on any free channel and then left alone), the single legacy player that
//   plays one file by name, and the iOS audio session (ambient mixing, other applications' audio).
//
// One Audio per process at a time (SDL_mixer's device is process-wide). The frame loop calls
// update(now) once per frame with the frame's clock time.

#include "platform/core/Value.h"
#include "platform/time/Clock.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace platform {

struct AudioOptions {
    // Use SDL's dummy driver (no sound card needed), mixed on the frame clock by update(). A real
    // device that cannot open falls back to the dummy driver, mixed by the device in real time.
    bool headless = true;
    // Keep a readable line per call (calls()); for tests and headless diagnostics.
    bool recordCalls = false;
};

// A loaded sound or stream.
class Sound final : public mv::Object {
public:
    ~Sound() override;
    std::string_view typeName() const override { return "audio"; }
    const std::string& path() const { return path_; }
    bool isStream() const { return stream_; }
    bool disposed() const { return chunk_ == nullptr && track_ == nullptr; }
    // Length of the decoded sound in ms.
    double durationMs() const { return durationMs_; }

private:
    friend class Audio;
    // The decoder of a sound decoded as it plays, with the samples decoded so far.
    struct Track;
    std::string path_;
    bool stream_ = false;
    Mix_Chunk* chunk_ = nullptr;    // a sound decoded whole
    std::unique_ptr<Track> track_;  // or one decoded as it plays
    double durationMs_ = 0;
};
using SoundPtr = std::shared_ptr<Sound>;

// What a play answers besides its channel: the source that the sound plays through.
class AudioSource final : public mv::Object {
public:
    explicit AudioSource(int channel) : channel_(channel) {}
    std::string_view typeName() const override { return "source"; }
    int channel() const { return channel_; }
    double pitch() const { return pitch_; }

private:
    friend class Audio;
    int channel_;
    double pitch_ = 1;
};

struct PlayOptions {
    int channel = 0;       // 0: the first free channel
    int loops = 0;         // further plays after the first; -1 without end
    double duration = -1;  // ms after which the sound stops; negative: no limit
    mv::Value onComplete;
};

struct PlayResult {
    int channel = 0;  // 0: not played
    std::shared_ptr<AudioSource> source;
};

class Audio {
public:
    static constexpr int kChannels = 32;
    static constexpr double kVolumeHeadroom = 1.5;

    Audio(const Clock& clock, AudioOptions options = {});
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // False when no device could be opened at all: every play then answers 0.
    bool deviceOpen() const { return open_; }
    const std::string& lastError() const { return lastError_; }

    // Null on failure (lastError() says why).
    SoundPtr loadSound(const std::string& path);
    SoundPtr loadStream(const std::string& path);
    // Stops the channels playing it (their onComplete follows, not completed) and frees it.
    void dispose(const SoundPtr& sound);

    PlayResult play(const SoundPtr& sound, const PlayOptions& options = {});
    // Answer how many channels were affected; -1 for a channel number out of range.
    int stop(int channel = 0);
    int pause(int channel = 0);
    int resume(int channel = 0);
    // Restarts from its beginning every channel playing the sound (keeping pause, loops, volume);
    // answers how many.
    int rewind(const SoundPtr& sound);

    bool isPlaying(int channel) const;  // playing and not paused
    bool isPaused(int channel) const;
    // The sound last started on the channel while it plays or is paused; null otherwise.
    SoundPtr soundOn(int channel) const;

    // Volumes from 0; channel 0 sets every channel. Answers false for a bad channel number.
    bool setVolume(int channel, double volume);
    bool setMaxVolume(int channel, double volume);
    double volume(int channel) const;     // as set; -1 for a bad channel number
    double maxVolume(int channel) const;  // 1 until set
    void setMasterVolume(double volume);  // 0 .. 1
    double masterVolume() const { return master_; }
    // The level the channel is mixed at now, 0 .. 1 of SDL's scale (headroom included).
    double mixLevel(int channel) const;

    // Moves the channel's volume to `volume` over `ms`; answers how many channels.
    int fade(int channel, double ms, double volume);
    // Fades the playing channel(s) to silence over `ms`, then stops them; answers how many.
    int fadeOut(int channel, double ms);

    // The pitch of a source. The mixer plays every sound at its own rate, so the pitch is kept and
    // logged but not heard.
    void setPitch(AudioSource& source, double pitch);

    // Short event sounds: loaded into memory, played once on any free channel, with no volume, pause
    // or stop of their own. Answers whether it plays.
    SoundPtr loadEventSound(const std::string& path);
    bool playEventSound(const SoundPtr& sound);

    // The legacy player: one file at a time, played by name at the player's own volume; a new play
    // ends the one before.
    bool playLegacy(const std::string& path);
    void setLegacyVolume(double volume);
    double legacyVolume() const { return legacyVolume_; }
    void stopLegacy();

    // The iOS audio session: mix with other applications' audio instead of silencing it, and whether
    // another application's audio plays now. The desktop has none to report; tests stand it in.
    void setAmbientMixMode();
    bool ambientMixMode() const { return ambient_; }
    bool otherAudioIsPlaying() const { return otherAudio_; }
    void setOtherAudioPlaying(bool playing) { otherAudio_ = playing; }

    // Moves fades, finds sounds that ended, and delivers onComplete.
    void update(double nowMs);

    // The sound's samples in the device's format (what the mixer plays), decoding what a stream
    // has not decoded yet; empty for a disposed sound. For tests and tools: a whole track at once.
    std::vector<std::uint8_t> samples(const SoundPtr& sound);
    // How much of the sound is decoded, in ms: all of it except for a stream decoded as it plays.
    double decodedMs(const SoundPtr& sound) const;

    void setRecordCalls(bool on) { options_.recordCalls = on; }
    const std::vector<std::string>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }

private:
    struct Fade {
        bool running = false;
        double from = 0, to = 0, start = 0, length = 0;
        bool stopAtEnd = false;
        double restore = 1;  // the volume a fade-out gives back to its channel after the stop
    };
    struct Channel {
        SoundPtr sound;  // set while something we started plays or is paused
        mv::Value onComplete;
        int loops = 0;
        double volume = 1, max = 1;
        Fade fade;
    };
    struct Completion {
        mv::Value listener;
        int channel;
        SoundPtr sound;
        bool completed;
    };
    // What the mixer plays on a channel. Written by our thread and read by the mixing, both under
    // the mixer's lock; the mixing only moves the position and ends the voice at the sound's end.
    // The channel's record keeps the sound alive for as long as its voice is active.
    struct Voice {
        const Sound* sound = nullptr;
        bool active = false;  // playing or paused
        bool paused = false;
        std::size_t position = 0;      // bytes into the sound
        int loops = 0;                 // further passes; -1 without end
        std::int64_t framesLeft = -1;  // until the duration runs out; -1: no limit
        int level = 0;                 // 0 .. MIX_MAX_VOLUME
    };
    // The device's thread mixes through this (windowed).
    static void postMix(void* audio, unsigned char* stream, int length);
    // Adds the active voices to `length` bytes of `stream`; the mixer's lock is held.
    void mixVoices(unsigned char* stream, std::size_t length);
    // Headless: mixes up to the frame clock's `nowMs`.
    void mixUntil(double nowMs);
    bool busy(int channel) const;  // a voice is active (playing or paused)

    SoundPtr load(const std::string& path, bool stream, std::string_view callName);
    PlayResult start(const SoundPtr& sound, const PlayOptions& options, std::string_view callName);
    bool valid(int channel) const { return channel >= 1 && channel <= kChannels; }
    Channel& at(int channel) { return channels_[static_cast<std::size_t>(channel - 1)]; }
    const Channel& at(int channel) const { return channels_[static_cast<std::size_t>(channel - 1)]; }
    void apply(int channel);
    // Ends our record of the channel and queues its onComplete.
    void finish(int channel, bool completed);
    void halt(int channel);
    // Starts the sound from its beginning on the channel's voice.
    void startVoice(int channel, const SoundPtr& sound, int loops, std::int64_t frames);
    template <class F>
    int forChannels(int channel, F f);
    void record(std::string line);

    const Clock& clock_;
    AudioOptions options_;
    bool open_ = false, mixInit_ = false;
    std::string lastError_;
    double master_ = 1;
    std::array<Channel, kChannels> channels_;
    std::array<Voice, kChannels> voices_;
    // The device's format, and headless the frames mixed so far on the frame clock.
    int rate_ = 0, outChannels_ = 0;
    std::uint16_t format_ = 0;
    std::size_t frameBytes_ = 0;
    bool onFrameClock_ = false;
    std::int64_t mixedFrames_ = 0;
    std::vector<unsigned char> scratch_;
    std::vector<std::weak_ptr<Sound>> sounds_;
    std::vector<Completion> completions_;
    std::vector<std::string> calls_;
    SoundPtr legacySound_;
    int legacyChannel_ = 0;
    double legacyVolume_ = 1;
    bool ambient_ = false, otherAudio_ = false;
};

}  // namespace platform
