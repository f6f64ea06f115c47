// Music decoded as it plays: what the mixer plays matches the track decoded whole, across loops and
// the decoder's own blocks, and a track stopped or freed part way through leaves nothing behind.

#include "platform/media/Audio.h"
#include "support/TempDir.h"
#include "support/WavTone.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

using platform::Audio;
using platform::ManualClock;

namespace {

// The game's own music: 22.05 kHz mono MP3s, so the mixer's 44.1 kHz stereo needs converting.
std::string soundAsset(const std::string& name) {
    return std::string(ZAVRU_RESOURCE_DIR) + "/assets/Sounds/" + name;
}
const std::string kShortLoop = "bg_menu_helicopter_loop.mp3";
const std::string kMenuMusic = "mus_zavru_menu_loop.mp3";

// Sets an environment variable for the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // An unset variable stays an empty optional, distinct from one set to an empty string, so
        // the destructor knows whether to set or to unset. The old value is copied because setenv
        // may invalidate the pointer that getenv returned.
        if (const char* old = std::getenv(name)) saved_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (saved_)
            setenv(name_, saved_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // A copy would put the old value back a second time, possibly in the middle of another scope.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Kept as a pointer, not copied, so the name must outlive the object. String literals do.
    const char* name_;
    std::optional<std::string> saved_;
};

// A file that cannot be opened gives an empty vector, which callers see as a mix with no sounding
// frame.
std::vector<std::uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Index of the first frame (4 bytes: 16-bit stereo) that is not silent, or npos.
std::size_t firstSoundingFrame(const std::vector<std::uint8_t>& pcm, std::size_t from = 0) {
    // The index counts bytes, in steps of one frame, so `from` must be a multiple of 4 to stay on
    // frame boundaries. A cut-off frame at the end is not looked at.
    for (std::size_t i = from; i + 4 <= pcm.size(); i += 4) {
        if (pcm[i] || pcm[i + 1] || pcm[i + 2] || pcm[i + 3]) return i;
    }
    return std::string::npos;
}

struct StreamFixture : ::testing::Test {
    testing_support::TempDir dir;
    // Declared before audio, which is built from it: members are constructed in this order and
    // destroyed in reverse.
    ManualClock clock;
    Audio audio{clock, {.headless = true}};
    void SetUp() override { ASSERT_TRUE(audio.deviceOpen()) << audio.lastError(); }
    // Headless, the mixer plays on the frame clock: frames of 16 ms until `done` holds.
    template <class F>
    bool waitFor(F done, int tries = 400) {
        // The condition is tested before the first step, so one that already holds costs no time.
        // The limit is 400 x 16 = 6400 ms on the clock. `done` is asked once more for the result,
        // so it must not change anything itself.
        for (int i = 0; i < tries && !done(); ++i) {
            clock.advance(16);
            audio.update(clock.nowMs());
        }
        return done();
    }
};

}  // namespace

TEST_F(StreamFixture, LoadingMusicReadsItsLengthAndDecodesItOnlyAsItIsNeeded) {
    const auto music = audio.loadStream(soundAsset(kMenuMusic));
    ASSERT_TRUE(music) << audio.lastError();
    EXPECT_TRUE(music->isStream());
    EXPECT_EQ(audio.decodedMs(music), 0) << "nothing decoded before it plays";

    // The same file as an effect: also decoded only once it plays.
    const auto effect = audio.loadSound(soundAsset(kMenuMusic));
    ASSERT_TRUE(effect) << audio.lastError();
    EXPECT_FALSE(effect->isStream());
    EXPECT_EQ(audio.decodedMs(effect), 0) << "an effect is decoded when it first plays";

    // SDL_mixer's own whole-file decoding of the same file (the device is open, in its format).
    Mix_Init(MIX_INIT_MP3);
    Mix_Chunk* chunk = Mix_LoadWAV(soundAsset(kMenuMusic).c_str());
    ASSERT_TRUE(chunk) << Mix_GetError();
    // The chunk owns its buffer, so the bytes are copied out before it is freed.
    const std::vector<std::uint8_t> whole(chunk->abuf, chunk->abuf + chunk->alen);
    Mix_FreeChunk(chunk);
    // Four bytes to a frame and 44.1 frames to a millisecond: 176400 bytes would be 44100 frames,
    // or 1000 ms.
    const double wholeMs = static_cast<double>(whole.size()) / 4 / 44.1;
    EXPECT_GT(music->durationMs(), 1000);
    EXPECT_NEAR(music->durationMs(), wholeMs, 1) << "the same length as decoded whole";
    EXPECT_NEAR(effect->durationMs(), wholeMs, 1);

    // Asking for the samples decodes whatever is still missing: decodedMs goes from 0 to the full
    // length without a play.
    const auto pcm = audio.samples(music);
    EXPECT_EQ(audio.decodedMs(music), music->durationMs());
    EXPECT_EQ(pcm.size() % 4, 0u);
    EXPECT_NE(firstSoundingFrame(pcm), std::string::npos);
    EXPECT_TRUE(pcm == whole) << "the same samples as the mixer's own decoding";
    EXPECT_TRUE(audio.samples(effect) == whole);
}

TEST_F(StreamFixture, ATrackStoppedPartWayAndPlayedAgainDecodesTheSameSamples) {
    const auto music = audio.loadStream(soundAsset(kMenuMusic));
    ASSERT_TRUE(music) << audio.lastError();
    // The channel is 0 when a play is refused, hence the check before the number is used.
    const int ch = audio.play(music).channel;
    ASSERT_NE(ch, 0);
    // The wait ends at the first update that has decoded something. That leaves the track partly
    // decoded, the state the stop and the second play must cope with.
    ASSERT_TRUE(waitFor([&] { return audio.decodedMs(music) > 0; })) << "the mixer decodes as it plays";
    EXPECT_LT(audio.decodedMs(music), music->durationMs());
    EXPECT_EQ(audio.stop(ch), 1);
    const int again = audio.play(music, {.loops = -1}).channel;
    ASSERT_NE(again, 0);
    // A rewind in the middle of decoding must neither stop the channel nor repeat or drop samples
    // in what has been decoded so far.
    EXPECT_EQ(audio.rewind(music), 1);
    EXPECT_TRUE(audio.isPlaying(again));

    // Loaded again and decoded in one go by samples(), this is the reference for the track that
    // was stopped, replayed and rewound.
    const auto fresh = audio.loadStream(soundAsset(kMenuMusic));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(audio.samples(music), audio.samples(fresh));
}

TEST_F(StreamFixture, ATrackFreedWhileItPlaysEndsItsChannelAndCannotPlayAgain) {
    const auto music = audio.loadStream(soundAsset(kMenuMusic));
    ASSERT_TRUE(music) << audio.lastError();
    bool stopped = false;
    // The track loops without end, so nothing but the dispose can finish it. The listener runs
    // inside a later update(), and `completed` is false there because the sound was cut short.
    const int ch =
        audio
            .play(music,
                  {.loops = -1,
                   .onComplete =
                       [&](mv::Args a) { stopped = !mv::arg(a, 0).table()->get("completed").truthy(); }})
            .channel;
    ASSERT_NE(ch, 0);
    ASSERT_TRUE(waitFor([&] { return audio.decodedMs(music) > 0; }));
    // The handle stays valid after this, but it holds no samples, reports nothing decoded and is
    // refused by play().
    audio.dispose(music);
    EXPECT_TRUE(music->disposed());
    EXPECT_FALSE(audio.isPlaying(ch));
    EXPECT_TRUE(audio.samples(music).empty());
    EXPECT_EQ(audio.decodedMs(music), 0);
    EXPECT_EQ(audio.play(music).channel, 0);
    // The completion waits for an update. The clock need not move for it to be delivered.
    audio.update(clock.nowMs());
    EXPECT_TRUE(stopped);

    // The channel is free for the next track, which plays from its own start.
    const auto next = audio.loadStream(soundAsset(kShortLoop));
    ASSERT_TRUE(next);
    // Asking for the channel by number proves it was released, since a busy channel would answer
    // 0.
    EXPECT_EQ(audio.play(next, {.channel = ch}).channel, ch);
    ASSERT_TRUE(waitFor([&] { return audio.decodedMs(next) > 0; }));
}

TEST(StreamOutlivingAudio, ATrackStillPlayingWhenTheAudioCloses) {
    ManualClock clock;
    // Declared outside the inner block so that the handle outlives the Audio. Closing the Audio
    // must dispose the sound even though somebody still holds it.
    platform::SoundPtr music;
    {
        Audio audio(clock, {.headless = true});
        ASSERT_TRUE(audio.deviceOpen());
        music = audio.loadStream(soundAsset(kMenuMusic));
        ASSERT_TRUE(music) << audio.lastError();
        ASSERT_NE(audio.play(music, {.loops = -1}).channel, 0);
        // One step on the frame clock lets the mixer begin on the track, so the close comes in the
        // middle of playing.
        clock.advance(20);
        audio.update(clock.nowMs());
    }
    EXPECT_TRUE(music->disposed());
}

TEST_F(StreamFixture, FilesThatAreNotMusicTheDecoderKnowsAreRefusedOrDecodedWhole) {
    const std::string wav = dir / "tone.wav";
    testing_support::writeTone(wav, 300);
    const auto tone = audio.loadStream(wav);
    ASSERT_TRUE(tone) << audio.lastError();
    EXPECT_EQ(audio.decodedMs(tone), tone->durationMs()) << "not an MP3: decoded at load";

    struct Case {
        const char* name;
        std::string bytes;
    };
    // The lengths are given where the bytes contain zeros, because a string built from the pointer
    // alone would end at the first one. The tag is 3 + 1 + 6 = 10 bytes.
    const Case cases[] = {
        {"empty.mp3", ""},
        {"header-only.mp3", std::string("\xFF\xFB\x90\xC4", 4)},
        {"tag-only.mp3", std::string("ID3\x04\0\0\0\0\0\0", 10)},
        {"noise.mp3", std::string("\xFF\xFB") + std::string(300, '\x5A')},
    };
    for (const auto& c : cases) {
        const std::string path = dir / c.name;
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // when it is loaded.
        std::ofstream(path, std::ios::binary)
            .write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
        const auto sound = audio.loadStream(path);
        // Either outcome is accepted, but a refusal must leave a reason in lastError().
        if (!sound) {
            EXPECT_FALSE(audio.lastError().empty()) << c.name;
            continue;
        }
        // Whatever the decoder makes of it plays safely to its end.
        EXPECT_EQ(audio.samples(sound).size() % 4, 0u) << c.name;
        EXPECT_NE(audio.play(sound).channel, 0) << c.name;
    }
}

// What the device's thread mixes in the window, caught by SDL's disk driver (at full level, so the
// samples pass unchanged).
TEST(StreamHeard, ALoopPlaysTheTrackTwiceWithoutAGapAsDecodedWhole) {
    testing_support::TempDir dir;
    const std::string capture = dir / "mix.raw";
    std::vector<std::uint8_t> reference;
    bool completed = false;
    {
        // SDL reads these variables when the device opens, so they are set before the Audio is
        // built. Declared earlier, they are also restored after it has closed.
        ScopedEnv driver("SDL_AUDIODRIVER", "disk");
        ScopedEnv file("SDL_DISKAUDIOFILE", capture);
        // The pause in milliseconds between the buffers the disk driver writes, so the capture
        // runs faster than real time.
        ScopedEnv delay("SDL_DISKAUDIODELAY", "1");
        ManualClock clock;
        Audio audio(clock, {.headless = false, .recordCalls = true});
        ASSERT_TRUE(audio.deviceOpen()) << audio.lastError();
        // Without the disk driver there would be no capture to read, so the first recorded call,
        // which names the driver, is checked.
        ASSERT_TRUE(audio.calls().at(0).find("disk") != std::string::npos) << audio.calls().at(0);
        // The mixer's level is the lower of volume and cap, divided by the headroom. Both must be
        // raised for the level to reach 1.
        audio.setMaxVolume(0, Audio::kVolumeHeadroom);
        audio.setVolume(0, Audio::kVolumeHeadroom);
        const auto loop = audio.loadStream(soundAsset(kShortLoop));
        ASSERT_TRUE(loop) << audio.lastError();
        ASSERT_EQ(audio.decodedMs(loop), 0);
        ASSERT_NE(audio
                      .play(loop, {.loops = 1,
                                   .onComplete =
                                       [&](mv::Args a) {
                                           completed = mv::arg(a, 0).table()->get("completed").truthy();
                                       }})
                      .channel,
                  0);
        // The device's thread mixes in real time here, so the loop sleeps and leaves the manual
        // clock alone. It gives up after 2000 x 5 ms, ten seconds.
        for (int i = 0; i < 2000 && !completed; ++i) {
            SDL_Delay(5);
            audio.update(clock.nowMs());
        }
        ASSERT_TRUE(completed);
        // Loaded while the device is still open, since loading needs its format.
        reference = audio.samples(audio.loadStream(soundAsset(kShortLoop)));
    }
    // Read after the block has closed the Audio, when the driver has finished the file.
    const auto mix = readAll(capture);
    const std::size_t start = firstSoundingFrame(reference);
    ASSERT_NE(start, std::string::npos);
    const std::size_t heard = firstSoundingFrame(mix);
    ASSERT_NE(heard, std::string::npos) << "the track was heard";
    ASSERT_GE(heard, start);
    // The track may itself begin with silence, so its start in the mix lies before the first
    // sound. If the reference sounds from byte 400 and the mix from byte 8592, the track begins at
    // 8192. The assertion above keeps the unsigned subtraction from wrapping.
    const std::size_t at = heard - start;
    // Both passes must lie inside the capture before iterators to them are formed.
    ASSERT_GE(mix.size(), at + 2 * reference.size());
    const std::vector<std::uint8_t> first(mix.begin() + static_cast<std::ptrdiff_t>(at),
                                          mix.begin() + static_cast<std::ptrdiff_t>(at + reference.size()));
    const std::vector<std::uint8_t> second(mix.begin() + static_cast<std::ptrdiff_t>(at + reference.size()),
                                           mix.begin() +
                                               static_cast<std::ptrdiff_t>(at + 2 * reference.size()));
    EXPECT_TRUE(first == reference) << "the first pass, decoded while it played";
    EXPECT_TRUE(second == reference) << "the loop, from what was decoded";
    EXPECT_EQ(firstSoundingFrame(mix, at + 2 * reference.size()), std::string::npos) << "one loop only";
}
