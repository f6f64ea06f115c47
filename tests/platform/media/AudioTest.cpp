/*
 * Plays generated tones through Audio on a manual clock and checks what its calls answer, what the
 * mixer is told and which completion events come back. A fixture opens a headless device and loads
 * one long sound. Its tests then alternate calls on a channel with steps, which move the clock and
 * run update(). Time counts only in those steps: fades advance, durations run out and completion
 * listeners are called there, so a test must step or update before it looks for an event. Channel
 * numbers start at 1, and 0 stands for no channel in an answer and for all channels or any free
 * one in a request.
 */
#include "platform/media/Audio.h"

#include "support/TempDir.h"
#include "support/WavTone.h"

#include <SDL.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

using platform::Audio;
using platform::ManualClock;
using platform::PlayOptions;

namespace {

// A tone of `ms` milliseconds in `dir`.
std::string writeTone(const testing_support::TempDir& dir, const std::string& name, int ms) {
    const std::string path = dir / name;
    testing_support::writeTone(path, ms);
    return path;
}

struct AudioFixture : ::testing::Test {
    testing_support::TempDir dir;
    ManualClock clock;
    // Recording is on so that the dispose test can search calls() for what was logged.
    Audio audio{clock, {.headless = true, .recordCalls = true}};
    platform::SoundPtr longSound;  // outlasts every test
    void SetUp() override {
        ASSERT_TRUE(audio.deviceOpen()) << audio.lastError();
        longSound = audio.loadSound(writeTone(dir, "long.wav", 5000));
        ASSERT_TRUE(longSound) << audio.lastError();
    }
    // The clock moves before the update, so the update sees the new time. The other way round,
    // fades and endings would lag one step behind.
    void step(double ms) {
        clock.advance(ms);
        audio.update(clock.nowMs());
    }
    // Headless, sounds play on the frame clock: frames of 16 ms until `done` holds (at most 2 s).
    template <class F>
    bool waitFor(F done) {
        for (int i = 0; i < 125 && !done(); ++i)
            step(16);
        return done();
    }
};

}  // namespace

TEST_F(AudioFixture, ChannelsCountFromOneAndStopPauseResumeAnswerHowMany) {
    EXPECT_NEAR(longSound->durationMs(), 5000, 1);
    EXPECT_EQ(audio.play(longSound).channel, 1);
    const auto second = audio.play(longSound);
    EXPECT_EQ(second.channel, 2);
    ASSERT_TRUE(second.source);
    EXPECT_EQ(second.source->channel(), 2);
    // A refused play answers 0, also for a channel number that is out of range. stop() and pause()
    // answer -1 for a bad number, which keeps it apart from 0 for nothing to do.
    EXPECT_EQ(audio.play(longSound, {.channel = 2}).channel, 0) << "a busy channel refuses";
    EXPECT_EQ(audio.play(longSound, {.channel = 5}).channel, 5);
    EXPECT_EQ(audio.play(longSound, {.channel = 33}).channel, 0);
    EXPECT_EQ(audio.soundOn(5), longSound);

    EXPECT_TRUE(audio.isPlaying(1));
    EXPECT_EQ(audio.pause(1), 1);
    EXPECT_EQ(audio.pause(1), 0) << "already paused";
    EXPECT_TRUE(audio.isPaused(1));
    EXPECT_FALSE(audio.isPlaying(1));
    // Channels 1, 2 and 5 hold sounds and 1 is already paused, so this pauses 2 and 5. The next
    // play skips the paused ones and takes 3. The resume then wakes 1, 2 and 5, and after channel
    // 2 is stopped the last stop(0) ends 1, 3 and 5.
    EXPECT_EQ(audio.pause(0), 2);
    EXPECT_EQ(audio.play(longSound).channel, 3) << "paused channels are not free";
    EXPECT_EQ(audio.resume(0), 3);
    EXPECT_EQ(audio.resume(0), 0);
    EXPECT_EQ(audio.stop(2), 1);
    EXPECT_FALSE(audio.isPlaying(2));
    EXPECT_EQ(audio.stop(0), 3);
    EXPECT_EQ(audio.stop(0), 0);
    EXPECT_EQ(audio.stop(40), -1);
    EXPECT_EQ(audio.pause(-1), -1);
    EXPECT_EQ(audio.play(longSound).channel, 1) << "stopped channels are free again";
}

TEST_F(AudioFixture, EveryChannelBusyRefusesThePlay) {
    // Free channels are handed out from the lowest number up, so the i-th play gets channel i.
    for (int i = 1; i <= Audio::kChannels; ++i)
        ASSERT_EQ(audio.play(longSound).channel, i);
    EXPECT_EQ(audio.play(longSound).channel, 0);
    // Without an argument stop() acts on all channels, as stop(0) does.
    EXPECT_EQ(audio.stop(), Audio::kChannels);
}

TEST_F(AudioFixture, VolumesCapsAndMasterReadBackAndReachTheMixer) {
    const int ch = audio.play(longSound).channel;
    const double h = Audio::kVolumeHeadroom;
    EXPECT_EQ(audio.volume(ch), 1);
    EXPECT_EQ(audio.maxVolume(ch), 1);
    // SDL_mixer counts volume in whole steps of 1/128, about 0.008, so a level can miss the exact
    // quotient by nearly the tolerance of 0.01.
    EXPECT_NEAR(audio.mixLevel(ch), 1 / h, 0.01);

    struct Case {
        double volume, max, master, level;
    };
    // The level is min(volume, max) x master / h, held to at most 1. For volume 0.5, cap 1 and
    // master 0.5 that is 0.25 / h. With cap 0.3 and master 1 it is 0.3 / h.
    const Case cases[] = {
        {0.5, 1, 1, 0.5 / h},
        {0.5, 0.3, 1, 0.3 / h},  // the cap holds it down
        {0.5, 1, 0.5, 0.25 / h},
        {1.3, 1, 1, 1 / h},      // above the cap of 1
        {1.3, 1.3, 1, 1.3 / h},  // 1.3 times as loud as 1, not clipped to it
        {3, 3, 1, 1},            // beyond the headroom: clipped
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(audio.setVolume(ch, c.volume));
        ASSERT_TRUE(audio.setMaxVolume(ch, c.max));
        audio.setMasterVolume(c.master);
        // Volume and cap read back exactly as given, even where the cap or the clipping keeps the
        // mixer below them.
        EXPECT_EQ(audio.volume(ch), c.volume);
        EXPECT_EQ(audio.maxVolume(ch), c.max);
        EXPECT_EQ(audio.masterVolume(), c.master);
        EXPECT_NEAR(audio.mixLevel(ch), c.level, 0.01) << c.volume << " " << c.max << " " << c.master;
    }
    audio.setMasterVolume(1);
    ASSERT_TRUE(audio.setVolume(0, 0.25));  // every channel
    // Volumes belong to the channel, not to a sound: channel 7 has one though nothing plays on it.
    EXPECT_EQ(audio.volume(7), 0.25);
    EXPECT_FALSE(audio.setVolume(99, 1));
    EXPECT_EQ(audio.volume(99), -1);
}

TEST_F(AudioFixture, FadesMoveTheVolumeOnTheFrameClockAndFadeOutStops) {
    const int ch = audio.play(longSound).channel;
    EXPECT_EQ(audio.fade(ch, 1000, 0.2), 1);
    // Halfway from 1 to 0.2: 1 - 0.8 x 0.5 = 0.6.
    step(500);
    EXPECT_NEAR(audio.volume(ch), 0.6, 1e-9);
    // Now 1100 ms into a fade of 1000. The volume must rest at 0.2, not run on to 1 - 0.8 x 1.1 =
    // 0.12, and a plain fade leaves the sound playing.
    step(600);
    EXPECT_NEAR(audio.volume(ch), 0.2, 1e-9);
    EXPECT_TRUE(audio.isPlaying(ch));

    mv::TablePtr event;
    const int other =
        audio.play(longSound, {.onComplete = [&](mv::Args a) { event = mv::arg(a, 0).table(); }}).channel;
    audio.setVolume(other, 0.8);
    // The fade starts from the channel's current 0.8, so after 200 of 400 ms it is at 0.4.
    EXPECT_EQ(audio.fadeOut(other, 400), 1);
    step(200);
    EXPECT_NEAR(audio.volume(other), 0.4, 1e-9);
    EXPECT_TRUE(audio.isPlaying(other));
    // The update that reaches the end of the fade stops the sound and delivers its event. A
    // fade-out counts as a stop, so `completed` is false.
    step(200);
    EXPECT_FALSE(audio.isPlaying(other));
    ASSERT_TRUE(event);
    EXPECT_FALSE(event->get("completed").truthy());
    EXPECT_EQ(event->number("channel"), other);
    EXPECT_EQ(audio.volume(other), 0.8) << "the channel gets its volume back for the next sound";
    EXPECT_TRUE(audio.isPlaying(ch));
    EXPECT_EQ(audio.fadeOut(0, 100), 1) << "only playing channels fade";
}

TEST_F(AudioFixture, OnCompleteIsDeliveredByUpdateWithCompletedOnlyForSoundsThatEnded) {
    const auto blip = audio.loadSound(writeTone(dir, "blip.wav", 30));
    ASSERT_TRUE(blip);
    mv::TablePtr ended, stopped, timed;
    const int a =
        audio.play(blip, {.onComplete = [&](mv::Args x) { ended = mv::arg(x, 0).table(); }}).channel;
    const int b =
        audio.play(longSound, {.onComplete = [&](mv::Args x) { stopped = mv::arg(x, 0).table(); }}).channel;
    // A table can listen instead of a function. Its entry named after the event is called, and the
    // event is then argument 1, not argument 0.
    auto listener = mv::table();
    listener->set("audio", [&](mv::Args x) { timed = mv::arg(x, 1).table(); });
    audio.play(longSound, {.duration = 40, .onComplete = listener});

    // The stop only queues the event. An update at the same clock time is enough to deliver it, so
    // callers are not re-entered by their own stop().
    EXPECT_EQ(audio.stop(b), 1);
    EXPECT_FALSE(stopped) << "never from inside the stop";
    audio.update(clock.nowMs());
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->string("name"), "audio");
    EXPECT_FALSE(stopped->get("completed").truthy());

    // In frames of 16 ms the 30 ms blip is over by 32 ms and the duration of 40 by 48 ms.
    ASSERT_TRUE(waitFor([&] { return ended && timed; }));
    EXPECT_TRUE(ended->get("completed").truthy());
    EXPECT_EQ(ended->number("channel"), a);
    EXPECT_EQ(ended->get("handle").as<platform::Sound>(), blip);
    EXPECT_TRUE(timed->get("completed").truthy()) << "the duration ran out";
}

TEST_F(AudioFixture, SeveralStreamsLiveAtOnceButOneStreamPlaysOnOneChannel) {
    const auto game = audio.loadStream(writeTone(dir, "game.wav", 3000));
    const auto revive = audio.loadStream(writeTone(dir, "revive.wav", 3000));
    ASSERT_TRUE(game && revive);
    EXPECT_TRUE(game->isStream());
    const int g = audio.play(game, {.loops = -1}).channel;
    ASSERT_NE(g, 0);
    // Pausing one stream to play another is allowed: they hold separate channels, and g stays
    // paused while r plays.
    EXPECT_EQ(audio.pause(g), 1);
    const int r = audio.play(revive, {.loops = -1}).channel;
    ASSERT_NE(r, 0);
    EXPECT_TRUE(audio.isPaused(g));
    EXPECT_TRUE(audio.isPlaying(r));
    // A stream stays tied to its channel while paused and a second play is refused, whereas one
    // loaded sound can play on several channels at once.
    EXPECT_EQ(audio.play(game).channel, 0) << "the paused game music is not started twice";
    EXPECT_EQ(audio.stop(r), 1);
    EXPECT_EQ(audio.resume(g), 1);
    EXPECT_TRUE(audio.isPlaying(g));
    EXPECT_EQ(audio.rewind(game), 1);
    EXPECT_TRUE(audio.isPlaying(g));
}

TEST_F(AudioFixture, DisposeStopsItsChannelsAndFailuresAreReported) {
    bool called = false;
    const int ch = audio.play(longSound, {.onComplete = [&](mv::Args) { called = true; }}).channel;
    audio.dispose(longSound);
    EXPECT_TRUE(longSound->disposed());
    EXPECT_FALSE(audio.isPlaying(ch));
    audio.update(clock.nowMs());
    // A dispose ends the sound like a stop: the listener is still told, at the next update.
    EXPECT_TRUE(called);
    EXPECT_EQ(audio.play(longSound).channel, 0);

    EXPECT_FALSE(audio.loadSound("/nonexistent/missing.mp3"));
    EXPECT_FALSE(audio.lastError().empty());

    const auto& calls = audio.calls();
    auto has = [&](const std::string& s) {
        return std::any_of(calls.begin(), calls.end(),
                           [&](const std::string& c) { return c.find(s) != std::string::npos; });
    };
    EXPECT_TRUE(has("open driver=dummy"));
    // A recorded play shows the channel asked for, 0 for any free one, and after the arrow the
    // channel it got.
    EXPECT_TRUE(has("long.wav channel=0 loops=0 -> 1"));
    EXPECT_TRUE(has("dispose "));
    EXPECT_TRUE(has("-> 0 (no sound)"));
    EXPECT_TRUE(has("loadSound /nonexistent/missing.mp3 -> failed"));
}

TEST_F(AudioFixture, AnOnCompleteThatThrowsLosesNoOtherCompletion) {
    std::vector<int> heard;
    const int a = audio
                      .play(longSound, {.onComplete =
                                            [&](mv::Args) {
                                                heard.push_back(1);
                                                throw mv::Error("listener failed");
                                            }})
                      .channel;
    const int b = audio.play(longSound, {.onComplete = [&](mv::Args) { heard.push_back(2); }}).channel;
    // The stops queue both completions in this order, so the failing listener comes first.
    audio.stop(a);
    audio.stop(b);
    // The error leaves update(). The later steps must hand over the second completion once and
    // must not repeat the first, which leaves exactly {1, 2}.
    EXPECT_THROW(step(16), mv::Error);
    step(16);
    step(16);
    EXPECT_EQ(heard, (std::vector<int>{1, 2}));
}

TEST_F(AudioFixture, AFadeOverATimeThatIsNotANumberHappensAtOnce) {
    const double nan = std::nan("");
    const int ch = audio.play(longSound).channel;
    // Comparisons with NaN are false, so a plain test for elapsed time reaching the duration would
    // not succeed. Such a fade has to take its final value at the next update.
    EXPECT_EQ(audio.fade(ch, nan, 0.4), 1);
    step(16);
    EXPECT_EQ(audio.volume(ch), 0.4);
    EXPECT_NEAR(audio.mixLevel(ch), 0.4 / Audio::kVolumeHeadroom, 0.01);
    EXPECT_EQ(audio.fadeOut(ch, nan), 1);
    step(16);
    EXPECT_FALSE(audio.isPlaying(ch)) << "a fade-out that never ends would keep the channel forever";
    EXPECT_EQ(audio.volume(ch), 0.4) << "the channel gets its volume back";
}

TEST_F(AudioFixture, ADurationBeyondWhatTheMixerCountsMeansUntilTheEnd) {
    // 2^32 + 40 ms: cut to an int it would wrap round to 40 ms.
    const int ch = audio.play(longSound, {.duration = 4294967296.0 + 40}).channel;
    ASSERT_NE(ch, 0);
    // 120 ms is well past the 40 that a wrapped duration would leave, and far short of the sound's
    // 5000.
    step(120);
    EXPECT_TRUE(audio.isPlaying(ch));
}

TEST_F(AudioFixture, DecodesMp3IntoMemory) {
    // Thirty silent MPEG-1 layer III frames (128 kbit/s, 44.1 kHz, mono): 30 x 1152 samples.
    const std::string path = dir / "silence.mp3";
    {
        // The inner block closes the file before it is loaded.
        std::ofstream out(path, std::ios::binary);
        const char header[4] = {'\xFF', '\xFB', '\x90', '\xC4'};
        // A frame takes 144 x 128000 / 44100 = 417 bytes, rounded down, of which 4 are the header.
        const std::string body(417 - 4, '\0');
        for (int i = 0; i < 30; ++i) {
            out.write(header, 4);
            out.write(body.data(), static_cast<std::streamsize>(body.size()));
        }
    }
    const auto music = audio.loadStream(path);
    ASSERT_TRUE(music) << audio.lastError();
    // About 783.7 ms. The tolerance of 80 is about three frames of 26.1 ms, room for frames a
    // decoder drops or adds.
    EXPECT_NEAR(music->durationMs(), 30 * 1152 / 44.1, 80);
    EXPECT_NE(audio.play(music).channel, 0);
}

TEST_F(AudioFixture, AFadeInUnderACapStopsAtTheCap) {
    // How a sound with a fade-in starts at volume 0.6: cap and volume at 0.6, then volume 0 and a
    // fade to 1 that the cap holds at 0.6.
    const int ch = audio.play(longSound).channel;
    audio.setVolume(ch, 0.6);
    audio.setMaxVolume(ch, 0.6);
    audio.setVolume(ch, 0);
    EXPECT_EQ(audio.fade(ch, 500, 1), 1);
    // The volume is at 0.5, still under the cap, so the level follows it. After 500 ms the volume
    // reads 1 while the level stays at 0.6 / h.
    step(250);
    EXPECT_NEAR(audio.mixLevel(ch), 0.5 / Audio::kVolumeHeadroom, 0.01);
    step(250);
    EXPECT_EQ(audio.volume(ch), 1);
    EXPECT_NEAR(audio.mixLevel(ch), 0.6 / Audio::kVolumeHeadroom, 0.01);
}

TEST(AudioWithoutDevice, EveryCallAnswersNothingPlayedAndNothingBreaks) {
    const char* saved = std::getenv("SDL_AUDIODRIVER");
    // Copied because the setenv below may invalidate the pointer.
    const std::string keep = saved ? saved : "";
    // Set before the Audio is built, for the driver is chosen when the device opens.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    {
        testing_support::TempDir dir;
        ManualClock clock;
        Audio audio(clock, {.headless = true});
        EXPECT_FALSE(audio.deviceOpen());
        EXPECT_FALSE(audio.lastError().empty());
        EXPECT_FALSE(audio.loadSound(writeTone(dir, "nodevice.wav", 10)));
        EXPECT_EQ(audio.play(nullptr).channel, 0);
        EXPECT_EQ(audio.stop(), 0);
        EXPECT_FALSE(audio.isPlaying(1));
        // Volumes are kept without a device, so settings made then still read back.
        EXPECT_TRUE(audio.setVolume(1, 0.5));
        EXPECT_EQ(audio.volume(1), 0.5);
        audio.update(10);
    }
    if (saved)
        setenv("SDL_AUDIODRIVER", keep.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

// Headless, a sound holds its channel for its length on the frame clock, however little real time
// passes: it plays in frame 1 .. n and its end is heard in the update of the frame that reaches it.
TEST_F(AudioFixture, HeadlessASoundHoldsItsChannelForItsLengthOnTheFrameClock) {
    const auto tone = audio.loadSound(writeTone(dir, "tone.wav", 300));
    ASSERT_TRUE(tone);
    struct Case {
        // Each case gives the loops after the first pass (-1 for no end), the duration limit (-1
        // for none) and the time the channel frees. Whichever comes first counts: 450 ms on a 300
        // ms tone ends at 300, and an endless loop limited to 700 ends in its third pass.
        const char* what;
        int loops;
        double duration;
        double endsMs;  // when the channel frees
    };
    const Case cases[] = {
        {"once", 0, -1, 300},
        {"one loop more", 1, -1, 600},
        {"cut by its duration", 0, 100, 100},
        {"a duration longer than the sound", 0, 450, 300},
        {"looping, cut by its duration", -1, 700, 700},
    };
    for (const auto& c : cases) {
        mv::TablePtr event;
        // The clock runs on from case to case, so times are measured from here.
        const double start = clock.nowMs();
        const int ch = audio
                           .play(tone, {.loops = c.loops,
                                        .duration = c.duration,
                                        .onComplete = [&](mv::Args a) { event = mv::arg(a, 0).table(); }})
                           .channel;
        ASSERT_NE(ch, 0) << c.what;
        // Steps up to the last frame before the end. For 300 ms the loop stops at 288, since 304
        // would pass the end, and the next step must free the channel and deliver the event in the
        // same update.
        while (clock.nowMs() + 16 < start + c.endsMs) {
            step(16);
            ASSERT_TRUE(audio.isPlaying(ch)) << c.what << " at " << clock.nowMs() - start;
            ASSERT_FALSE(event) << c.what;
        }
        step(16);
        EXPECT_FALSE(audio.isPlaying(ch)) << c.what << " at " << clock.nowMs() - start;
        ASSERT_TRUE(event) << c.what;
        EXPECT_TRUE(event->get("completed").truthy()) << c.what;
        EXPECT_EQ(event->number("channel"), ch) << c.what;
    }
}

TEST_F(AudioFixture, HeadlessAPausedSoundKeepsItsChannelAndPlaysOnAfterItsResume) {
    const auto tone = audio.loadSound(writeTone(dir, "tone.wav", 100));
    ASSERT_TRUE(tone);
    const int ch = audio.play(tone).channel;
    step(64);
    audio.pause(ch);
    step(1000);
    EXPECT_TRUE(audio.isPaused(ch)) << "paused time does not count";
    audio.resume(ch);
    // 64 ms before the pause and 32 after it make 96 of 100, so the tone still plays. The next 16
    // ms end it. Had the paused 1000 ms counted, it would be over already.
    step(32);
    EXPECT_TRUE(audio.isPlaying(ch));
    step(16);
    EXPECT_FALSE(audio.isPlaying(ch));
    EXPECT_EQ(audio.play(tone, {.channel = ch}).channel, ch) << "the channel is free again";
}
