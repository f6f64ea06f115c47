/*
 * Plays sounds through MVAudio on a simulated audio engine and checks both the player's answers
 * and the engine calls they cause. Sounds are records made by rig.sound(); a list with a "mode"
 * picks among variants, and a group is a table with sound records as keys. rig.calls() gives the
 * engine calls made since it was last read, so a bare call to it discards the setup before the
 * step under test. Settings have to be saved before the player is first asked for, as it takes its
 * switches from them. Playing can end in three ways: no answer when the player declines, channel 0
 * when the engine refuses, or the channel in use.
 */
#include "mvlibrary/media/MVAudio.h"

#include "mvlibrary/AudioRig.h"
#include "mvlibrary/core/MVNotification.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using mvlibrary::MVAudio;
using testing_support::AudioRig;
using Lines = std::vector<std::string>;

namespace {

// Each test gets a new fixture and so its own engine, settings and player.
class Player : public ::testing::Test {
protected:
    AudioRig rig;
    std::shared_ptr<MVAudio> audio() { return rig.player(); }
    // Reaches the player through the notification centre of this rig's engine, so the player has
    // to exist before the signal is sent.
    void notify(std::string_view signal) {
        mvlibrary::NotificationCentre::defaultCentre(rig.engine)->notify(mv::Value(signal));
    }
    // A variant list over new tone files v1, v2 ... (named with `stem`).
    mv::TablePtr variants(const std::string& stem, int n, const char* mode) {
        // One record serves as both options and list: "mode" is a named key, the variants are
        // items 1 to n.
        auto list = mv::record({{"mode", mode}});
        for (int i = 1; i <= n; ++i)
            list->append(rig.sound(stem + std::to_string(i) + ".wav", {}, 300));
        return list;
    }
    // Plays the list and answers the number of the variant that played (its file's last digit),
    // then frees the channel without touching the list.
    int playVariant(const mv::TablePtr& list) {
        // Answers 0 when nothing played, whether the player declined or the engine refused.
        const auto played = audio()->playSound(list);
        if (!played || played->channel == 0) return 0;
        const std::string file = rig.fileOn(played->channel);
        // stopSound(list) would send a sequential list back to its first variant, so the channel
        // is stopped directly.
        audio()->stopChannels({played->channel});
        // The digit stands just before ".wav": in "v2.wav", six characters long, index 6 - 5 = 1
        // holds '2'. This works for one digit, so for lists of up to nine variants.
        return file.empty() ? 0 : file[file.size() - 5] - '0';
    }
};

TEST_F(Player, LoadsOnceMusicAsAStreamAndAPlayOfAnUnloadedSoundWarnsThenLoads) {
    auto music = rig.sound("theme.wav", {{"isBackground", true}});
    auto effect = rig.sound("click.wav");
    ASSERT_TRUE(audio());
    EXPECT_TRUE(audio()->loadSound(music));
    EXPECT_FALSE(audio()->loadSound(music)) << "a second load answers nothing";
    EXPECT_EQ(audio()->soundIsLoaded(effect), false);
    // "load" picks out loadSound and loadStream lines alike. The single line also shows that the
    // second load of the music did not reach the engine.
    EXPECT_EQ(rig.calls({"load"}), (Lines{"loadStream theme.wav -> ok"}));

    ASSERT_TRUE(audio()->playSound(effect));
    EXPECT_EQ(
        rig.printedCount("WARNING : MVAudio : playSound - playing sound was not loaded (will load sound "
                         "file: 'click.wav')"),
        1u);
    EXPECT_EQ(rig.calls({"load"}), (Lines{"loadSound click.wav -> ok"}));
    EXPECT_EQ(audio()->soundIsLoaded(effect), true);

    auto other = rig.sound("click.wav");  // the same file, another record: another sound
    audio()->loadSound(other);
    EXPECT_EQ(rig.calls({"load"}), (Lines{"loadSound click.wav -> ok"}));
}

TEST_F(Player, APlaySetsVolumeCapAndPitchAndAFadeInRisesToTheCap) {
    auto theme = rig.sound("theme.wav", {{"isBackground", true}, {"loops", -1}, {"fadein", 500}});
    audio()->loadSound(theme);
    rig.calls();
    const auto played = audio()->playSound(theme, 0.6);
    ASSERT_TRUE(played);
    const int ch = played->channel;
    ASSERT_NE(ch, 0);
    const std::string c = std::to_string(ch);
    // Volume, cap and pitch are set first, then the fade-in drops the volume to 0 and aims at 1,
    // not at 0.6. Without the cap set beforehand the music would end up louder than asked.
    EXPECT_EQ(rig.calls(), (Lines{"play theme.wav channel=0 loops=-1 -> " + c, "setVolume " + c + " 0.6",
                                  "setMaxVolume " + c + " 0.6", "setPitch " + c + " 1",
                                  "setVolume " + c + " 0", "fade " + c + " 500 1 -> 1"}));
    // The mixer's level is the channel volume divided by this headroom, so expected levels are
    // divided by it too.
    const double h = platform::Audio::kVolumeHeadroom;
    // Halfway through the 500 ms fade the volume is 0.5, still under the cap of 0.6.
    rig.engine.runFrames(15);  // 250 ms
    EXPECT_NEAR(rig.audio().mixLevel(ch), 0.5 / h, 0.02);
    // 31 frames are about 517 ms, past the end of the fade. The volume has gone to 1 and the cap
    // holds the level at 0.6.
    rig.engine.runFrames(16);
    EXPECT_NEAR(rig.audio().mixLevel(ch), 0.6 / h, 0.01) << "the cap holds the fade at the asked volume";

    audio()->setSoundVolume(theme, 0.3);
    EXPECT_NEAR(rig.audio().mixLevel(ch), 0.3 / h, 0.01);
    audio()->setSoundVolume(theme, 1.2);
    EXPECT_NEAR(rig.audio().mixLevel(ch), 0.6 / h, 0.01) << "the cap set at the start still holds";
}

TEST_F(Player, ATrackAlreadyOnAChannelIsNotStartedAgain) {
    auto theme = rig.sound("theme.wav", {{"isBackground", true}, {"loops", -1}});
    const auto first = audio()->playSound(theme);
    ASSERT_TRUE(first && first->channel != 0);
    rig.calls();
    // A looping background track that is still on its channel answers with that same channel and
    // source. The engine gets no play call, and this must not be reported as a failed play.
    const auto again = audio()->playSound(theme);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->channel, first->channel);
    EXPECT_EQ(again->source, first->source);
    EXPECT_TRUE(rig.calls({"play"}).empty());
    EXPECT_EQ(rig.printedCount("WARNING: MVAudio : playSound - Failed on audio.play!"), 0u);

    audio()->pauseSound(theme);
    // The second play acts as a resume here, on the channel the track was paused on.
    const auto resumed = audio()->playSound(theme);
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->channel, first->channel);
    EXPECT_TRUE(rig.audio().isPlaying(first->channel)) << "a paused track is heard again";

    auto effect = rig.sound("shot.wav");
    const auto a = audio()->playSound(effect), b = audio()->playSound(effect);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->channel, b->channel) << "effects may overlap";
    // Channels are listed in the order in which the plays started.
    EXPECT_EQ(audio()->channelsOf(effect), (std::vector<int>{a->channel, b->channel}));
    const auto stopped = audio()->stopSound(effect);
    ASSERT_TRUE(stopped);
    // One stop by record ends every overlapping play of that effect, and the count says how many
    // there were.
    EXPECT_EQ(stopped->count, 2);
    EXPECT_TRUE(stopped->ok);
    EXPECT_TRUE(audio()->channelsOf(effect).empty());
}

TEST_F(Player, RandomVariantsNeverRepeatAndEachFollowsEachOtherAboutEquallyOften) {
    auto list = variants("v", 3, "randomWithoutRepetition");
    std::map<std::pair<int, int>, int> followed;
    // The first play has no predecessor, so it is made outside the loop and just seeds `previous`.
    int previous = playVariant(list);
    ASSERT_NE(previous, 0);
    for (int i = 0; i < 600; ++i) {
        const int current = playVariant(list);
        ASSERT_NE(current, 0);
        ASSERT_NE(current, previous) << "play " << i;
        ++followed[{previous, current}];
        previous = current;
    }
    // Three variants without repetition allow 3 × 2 = 6 ordered pairs, and each has to turn up.
    ASSERT_EQ(followed.size(), 6u);
    for (const auto& [pair, count] : followed) {
        // 600 plays over six pairs average 100 each. The margin of 40 either way allows for chance
        // but catches a choice that favours one successor.
        EXPECT_GT(count, 60) << pair.first << "->" << pair.second;
        EXPECT_LT(count, 140) << pair.first << "->" << pair.second;
    }
}

TEST_F(Player, SequentialVariantsCycleAndStartAgainAfterAStop) {
    auto list = variants("s", 3, "sequentialLoop");
    std::vector<int> order;
    for (int i = 0; i < 4; ++i)
        order.push_back(playVariant(list));
    // The fourth play wraps round to variant 1, which leaves variant 2 next in turn.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 1}));

    ASSERT_TRUE(audio()->playSound(list));  // variant 2, left playing
    // Stopping through the list record does two things: it ends the variant that is playing and
    // puts the sequence back to its start.
    const auto stopped = audio()->stopSound(list);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->count, 1);
    EXPECT_TRUE(stopped->ok);
    const auto nothing = audio()->stopSound(list);
    ASSERT_TRUE(nothing);
    EXPECT_EQ(nothing->count, 0) << "a list that played nothing since its stop";
    EXPECT_FALSE(nothing->ok);
    // Without the restart the variant after 2 would be heard, which is 3.
    EXPECT_EQ(playVariant(list), 1);

    // With effects off a list still moves on.
    audio()->setEnableSfx(false);
    // This play is silent but uses up variant 2, so the next audible one is 3.
    EXPECT_FALSE(audio()->playSound(list));
    audio()->setEnableSfx(true);
    EXPECT_EQ(playVariant(list), 3);
}

// With one variant there is no other to choose, so the ban on repeats has to give way instead of
// leaving the list silent.
TEST_F(Player, ARandomListOfOneVariantPlaysIt) {
    auto list = variants("one", 1, "randomWithoutRepetition");
    EXPECT_EQ(playVariant(list), 1);
    EXPECT_EQ(playVariant(list), 1);
}

TEST_F(Player, EndlessMusicInAListKeepsPlayingTheSameVariant) {
    auto list = mv::record({{"mode", "sequentialLoop"}});
    list->append(rig.sound("m1.wav", {{"isBackground", true}, {"loops", -1}}));
    list->append(rig.sound("m2.wav", {{"isBackground", true}, {"loops", -1}}));
    const auto first = audio()->playSound(list);
    ASSERT_TRUE(first && first->channel != 0);
    // The sequence would now move to m2.wav, but m1.wav loops without end and still holds its
    // channel. Going on would put two pieces of music over each other.
    const auto second = audio()->playSound(list);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->channel, first->channel);
    EXPECT_EQ(rig.fileOn(first->channel), "m1.wav");
}

TEST_F(Player, AChannelListIsTriedInOrderAndARefusedPlayRecordsNothing) {
    // Loaded and played directly on the engine, so these channels are taken without the player
    // having any record of them.
    auto busy = rig.audio().loadSound(rig.engine.resourcePath(rig.sound("busy.wav")->string("file")));
    ASSERT_TRUE(busy);
    rig.audio().play(busy, {.channel = 3});
    rig.audio().play(busy, {.channel = 4});
    auto picky = rig.sound("picky.wav", {{"channel", mv::list({3, 4, 5})}});
    const auto played = audio()->playSound(picky);
    ASSERT_TRUE(played);
    // 3 and 4 are busy, so the third entry is used.
    EXPECT_EQ(played->channel, 5);

    // Channel 5 changes hands behind the player's back, which leaves all three listed channels
    // occupied by another sound.
    rig.audio().stop(5);
    rig.audio().play(busy, {.channel = 5});
    const auto refused = audio()->playSound(picky);
    ASSERT_TRUE(refused);
    // A refusal by the engine still gives an answer, with channel 0. A caller that tests just for
    // an answer would take it for a playing sound.
    EXPECT_EQ(refused->channel, 0);
    EXPECT_EQ(rig.printedCount("WARNING: MVAudio : playSound - Failed on audio.play!"), 1u);
    // Channel 5 sounds again, but with busy.wav, so the earlier play must not be reported as
    // picky's either.
    EXPECT_TRUE(audio()->channelsOf(picky).empty());

    auto fixed = rig.sound("fixed.wav", {{"channel", 9}});
    EXPECT_EQ(audio()->playSound(fixed)->channel, 9);
    // 2.5 is not a whole number and 1e300 is far beyond an int, so both are passed over and 7 is
    // taken.
    auto odd = rig.sound("odd.wav", {{"channel", mv::list({2.5, 1e300, 7})}});
    EXPECT_EQ(audio()->playSound(odd)->channel, 7) << "numbers that are no channel are refused";
    auto anyList = rig.sound("any.wav", {{"channel", mv::table()}});
    EXPECT_EQ(audio()->playSound(anyList)->channel, 1) << "an empty list: any free channel";
}

TEST_F(Player, StopWithFadeOutForgetsTheChannelAtOnceAndAFadeoutFieldFadesEveryStop) {
    auto loop = rig.sound("rotor.wav", {{"loops", -1}});
    const int ch = audio()->playSound(loop)->channel;
    rig.calls();
    const auto answer = audio()->stopWithFadeOut(loop, 300);
    ASSERT_TRUE(answer);
    // Nothing has stopped yet, so the count is 0, while `ok` tells that the fade was started.
    EXPECT_EQ(answer->count, 0);
    EXPECT_TRUE(answer->ok);
    // The player has already dropped the channel, so this finds nothing to pause. A pause reaching
    // the engine would hold up the fade and the stop at its end.
    audio()->pauseSound(loop);
    EXPECT_EQ(rig.calls(), (Lines{"fadeOut " + std::to_string(ch) + " 300 -> 1"}))
        << "no pause during the fade";
    EXPECT_TRUE(rig.audio().isPlaying(ch));
    // 20 frames are about 333 ms, just past the 300 ms fade, and the channel is then free.
    rig.engine.runFrames(20);
    EXPECT_FALSE(rig.audio().isPlaying(ch));

    auto fading = rig.sound("fading.wav", {{"fadeout", 200}});
    const int f = audio()->playSound(fading)->channel;
    rig.calls();
    audio()->stopSound(fading);
    // The record's own fadeout time turns a plain stopSound() into a fade; no immediate stop is
    // sent.
    EXPECT_EQ(rig.calls({"fadeOut", "stop"}), (Lines{"fadeOut " + std::to_string(f) + " 200 -> 1"}));

    try {
        // The loop has no channel left by now, so this shows that the time's type is checked even
        // with nothing to fade.
        audio()->stopWithFadeOut(loop, "300");
        FAIL() << "a time that is not a number";
    } catch (const mv::Error& e) {
        EXPECT_STREQ(
            e.what(),
            "ERROR : MVAudio : fadeOutSound - number expected got string instead in 'time' argument!");
    }
}

TEST_F(Player, GroupsLoadPauseResumeStopAndMuteTheirMembers) {
    auto a = rig.sound("a.wav"), b = rig.sound("b.wav", {{"loops", -1}});
    // Members are the keys and the value is just a marker, so a sound is in the group once at
    // most.
    auto group = mv::table();
    group->set(a, true);
    group->set(b, true);
    audio()->loadSoundGroup(group);
    audio()->loadSoundGroup(group);
    EXPECT_EQ(rig.calls({"load"}), (Lines{"loadSound a.wav -> ok", "loadSound b.wav -> ok"}))
        << "loaded once";

    const int ca = audio()->playSound(a)->channel, cb = audio()->playSound(b)->channel;
    audio()->pauseGroup(group);
    EXPECT_TRUE(rig.audio().isPaused(ca) && rig.audio().isPaused(cb));
    audio()->resumeGroup(group);
    EXPECT_TRUE(rig.audio().isPlaying(ca) && rig.audio().isPlaying(cb));

    audio()->muteGroup(group);
    EXPECT_FALSE(rig.audio().isPlaying(ca) || rig.audio().isPlaying(cb)) << "muting stops the group";
    // Muting is remembered by group, and playSound() then declines the group's members until
    // unmuteGroup().
    EXPECT_EQ(audio()->mutedGroups()->get(group), mv::Value(true));
    EXPECT_FALSE(audio()->playSound(a));
    audio()->unmuteGroup(group);
    EXPECT_TRUE(audio()->playSound(a));

    // The second argument mutes without stopping: the play started just above goes on, while the
    // default used earlier ended both members.
    audio()->muteGroup(group, true);
    EXPECT_TRUE(rig.audio().isPlaying(audio()->channelsOf(a).at(0))) << "kept playing";
    audio()->unmuteGroup(group);

    // The second argument also releases the loaded sounds. b.wav is disposed of although it has
    // not been playing since the first mute.
    audio()->stopGroup(group, true);
    EXPECT_EQ(audio()->soundIsLoaded(a), false) << "disposed";
    EXPECT_EQ(rig.calls({"dispose"}), (Lines{"dispose a.wav", "dispose b.wav"}));

    try {
        audio()->loadSoundGroup("x");
        FAIL() << "a group that is not a record";
    } catch (const mv::Error& e) {
        EXPECT_STREQ(e.what(), "MVAudio : Trying to load invalid Sound Group, expected table got string 'x'");
    }
}

TEST_F(Player, SwitchesComeFromTheSettingsAndSwitchingOffStopsAndRewindsTheMusic) {
    // Written before the first audio() call, with the effects key left out on purpose to show its
    // default.
    rig.saveSettings(R"({"kMVBgmEnabled": true})");
    auto theme = rig.sound("theme.wav", {{"isBackground", true}, {"loops", -1}});
    auto menu = rig.sound("menu.wav", {{"isBackground", true}, {"loops", -1}});
    auto click = rig.sound("click.wav");
    EXPECT_TRUE(audio()->isBgmEnabled());
    EXPECT_TRUE(audio()->isSfxEnabled()) << "a missing key counts as on";
    // Loaded but not played, so that switching music off has a silent track to deal with as well.
    audio()->loadSound(menu);
    const int ch = audio()->playSound(theme)->channel;
    const int fx = audio()->playSound(click)->channel;
    rig.calls();

    audio()->setEnableBgm(false);
    // The playing track is stopped before it is rewound, and the silent one is just rewound. Both
    // would begin from the start when next played.
    EXPECT_EQ(
        rig.calls({"stop", "rewind"}),
        (Lines{"rewind menu.wav -> 0", "stop " + std::to_string(ch) + " -> 1", "rewind theme.wav -> 0"}));
    EXPECT_EQ(rig.savedSetting("kMVBgmEnabled"), mv::Value(false));
    EXPECT_TRUE(rig.audio().isPlaying(fx)) << "effects go on";
    EXPECT_FALSE(audio()->playSound(theme));
    EXPECT_FALSE(audio()->getEnableBgm());

    audio()->setEnableBgm(false);
    EXPECT_TRUE(rig.calls().empty()) << "the same value does nothing";
    audio()->setEnableBgm(false, true);
    // `force` repeats the work although the value is unchanged; with nothing playing, that is one
    // rewind for each of the two loaded tracks.
    EXPECT_EQ(rig.calls({"rewind"}).size(), 2u) << "unless forced";

    // The music was stopped, not paused, so it takes a new playSound() to bring it back.
    audio()->setEnableBgm(true);
    EXPECT_TRUE(rig.calls({"play"}).empty()) << "switching on starts no music";
    EXPECT_EQ(rig.savedSetting("kMVBgmEnabled"), mv::Value(true));

    audio()->setEnableSfx(false);
    EXPECT_FALSE(rig.audio().isPlaying(fx));
    EXPECT_EQ(rig.savedSetting("kMVSfxEnabled"), mv::Value(false));
    EXPECT_FALSE(audio()->playSound(click));
}

TEST_F(Player, ARewardedVideoSilencesThePlayerAndResumesOnlyWhatItPaused) {
    auto theme = rig.sound("theme.wav", {{"isBackground", true}, {"loops", -1}});
    auto rotor = rig.sound("rotor.wav", {{"loops", -1}});
    auto paused = rig.sound("paused.wav", {{"loops", -1}});
    const int t = audio()->playSound(theme)->channel;
    const int r = audio()->playSound(rotor)->channel;
    const int p = audio()->playSound(paused)->channel;
    // Paused by a caller before the video, so it must not be among the sounds that the end of the
    // video resumes.
    audio()->pauseSound(paused);  // by the pause popup, say

    notify(mvlibrary::kMVAdsWillStartVideo);
    EXPECT_TRUE(audio()->temporarilyDisabled());
    // getEnableBgm() and getEnableSfx() tell whether sound may play right now, video included;
    // isBgmEnabled() tells the player's chosen setting.
    EXPECT_FALSE(audio()->getEnableBgm());
    EXPECT_FALSE(audio()->getEnableSfx());
    EXPECT_TRUE(audio()->isBgmEnabled()) << "the switches themselves stay";
    EXPECT_TRUE(rig.audio().isPaused(t) && rig.audio().isPaused(r));
    EXPECT_FALSE(audio()->playSound(rig.sound("click.wav")));
    // A second start before the stop must not lose what the first one paused.
    notify(mvlibrary::kMVAdsWillStartVideo);

    // One stop ends the silence even after two starts, so the starts are not counted.
    notify(mvlibrary::kMVAdsDidStopVideo);
    EXPECT_FALSE(audio()->temporarilyDisabled());
    EXPECT_TRUE(rig.audio().isPlaying(t));
    EXPECT_TRUE(rig.audio().isPlaying(r));
    EXPECT_TRUE(rig.audio().isPaused(p)) << "paused before the video, paused after it";
    EXPECT_TRUE(audio()->getEnableSfx());
}

TEST_F(Player, StopAllAddsUpItsStopsAndChannelOperationsCountWhatTheEngineDid) {
    auto a = rig.sound("a.wav"), b = rig.sound("b.wav", {{"isBackground", true}});
    const int ca = audio()->playSound(a)->channel;
    audio()->playSound(a);
    audio()->playSound(b);
    // Three entries but one effect: the first `ca` is paused, the repeat is already paused and 40
    // is refused.
    const auto paused = audio()->pauseChannels({ca, ca, 40});
    EXPECT_EQ(paused.count, 1) << "a second pause and a bad channel count nothing";
    audio()->pauseAllChannels();
    // Just the named channel is resumed; the other two stay paused until resumeAllChannels().
    EXPECT_EQ(audio()->resumeChannels({ca}).count, 1);
    audio()->resumeAllChannels();
    const auto stopped = audio()->stopAll();
    // Two overlapping plays of a.wav and one of b.wav, added up over effects and music.
    EXPECT_EQ(stopped.count, 3);
    EXPECT_TRUE(stopped.ok);
    // stopAll() left no effect playing, so there is nothing more to count.
    EXPECT_EQ(audio()->stopSfx().count, 0);
}

TEST_F(Player, NothingToActOnWarnsAndBadRecordsStop) {
    const mv::Value nil;
    ASSERT_TRUE(audio());
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { audio()->loadSound(nil); }, "MVAudio : WARNING : Trying to load nil sound"},
        {[&] { audio()->soundIsLoaded(nil); }, "MVAudio : WARNING : Trying to check if nil sound is loaded"},
        {[&] { audio()->loadSoundGroup(nil); }, "WARNING : MVAudio : Trying to load nil Sound Group"},
        {[&] { audio()->playSound(nil); }, "WARNING : MVAudio : playSound - soundInfo is nil!"},
        {[&] { audio()->stopSound(nil); }, "MVAudio : WARNING : Trying to stop nil sound"},
        {[&] { audio()->stopWithFadeOut(nil, 10); }, "MVAudio : WARNING : Trying to stop nil sound"},
        {[&] { audio()->pauseSound(nil); }, "MVAudio : WARNING : Trying to pause nil sound"},
        {[&] { audio()->resumeSound(nil); }, "MVAudio : WARNING : Trying to resume nil sound"},
        {[&] { audio()->setSoundVolume(nil, 1); }, "MVAudio : WARNING : Trying to set volume of nil sound"},
        {[&] { audio()->pauseGroup(nil); }, "WARNING : MVAudio : Trying to pause nil Sound Group"},
        {[&] { audio()->resumeGroup(nil); }, "WARNING : MVAudio : Trying to resume nil Sound Group"},
        {[&] { audio()->stopGroup(nil); }, "WARNING : MVAudio : Trying to stop nil Sound Group"},
        {[&] { audio()->muteGroup(nil); }, "MVAudio : WARNING : Trying to mute nil sound group"},
        {[&] { audio()->unmuteGroup(nil); }, "MVAudio : WARNING : Trying to unmute nil sound group"},
    };
    // Clearing the printed lines before each call lets the comparison demand exactly one line, so
    // an extra warning fails as well as a missing one.
    for (const auto& [call, message] : cases) {
        rig.printed->clear();
        call();
        EXPECT_EQ(*rig.printed, (Lines{message}));
    }
    // None of the nil calls got as far as the engine.
    EXPECT_TRUE(rig.calls({"play", "stop", "pause", "resume", "load"}).empty());

    const std::pair<mv::Value, const char*> bad[] = {
        {"theme.wav", "ERROR : MVAudio : loadSound - soundInfo is not a table!"},
        {mv::record({{"isBackground", true}}), "ERROR : MVAudio : loadSound - sound.file not found!"},
    };
    // Nil gives a warning and carries on, but a value of the wrong shape throws. ADD_FAILURE()
    // notes a missing error without leaving the loop, so the other case still runs.
    for (const auto& [info, message] : bad) {
        try {
            audio()->loadSound(info);
            ADD_FAILURE() << message;
        } catch (const mv::Error& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

TEST(PlayerOnDevices, OtherAudioAtLaunchSilencesBothSwitchesOnIosOnly) {
    struct Case {
        const char* device;
        bool otherAudio;
        const char* settings;
        bool bgm, sfx, ambient;
    } cases[] = {
        // Settings without either switch (never empty: their first save holds the data version).
        {"desktop", false, R"({"MVVersionNumber": 1})", true, true, false},
        {"desktop", false, R"({"kMVBgmEnabled": false})", false, true, false},
        {"desktop", true, R"({"MVVersionNumber": 1})", true, true, false},  // only iOS reports other audio
        {"iphone", false, R"({"kMVSfxEnabled": false})", true, false, true},
        {"ipad", true, R"({"kMVBgmEnabled": true, "kMVSfxEnabled": true})", false, false, true},
    };
    // A new rig for each case, since the device and the other audio are given at construction and
    // the settings are read when the player is made.
    for (const auto& c : cases) {
        AudioRig rig(c.device, c.otherAudio);
        rig.saveSettings(c.settings);
        ASSERT_TRUE(rig.player()) << c.device;
        EXPECT_EQ(rig.player()->isBgmEnabled(), c.bgm) << c.device << c.settings;
        EXPECT_EQ(rig.player()->isSfxEnabled(), c.sfx) << c.device << c.settings;
        EXPECT_EQ(rig.audio().ambientMixMode(), c.ambient) << c.device;
        // On the iPad both switches read as off while the file still says on, so the silence is
        // not saved over the user's choice.
        EXPECT_EQ(rig.settingsText(), c.settings) << "the stored settings keep their values";
        // Sound is kept off by the switches alone and the master volume is left untouched.
        EXPECT_EQ(rig.audio().masterVolume(), 1);
    }
}

TEST(PlayerOnDevices, OnAndroidShortEffectsAreEventSoundsAndOthersUseTheLegacyPlayer) {
    AudioRig rig("android-phone");
    // mediaAPIType chooses the Android path: "sfx" gives an event sound, "sound" the legacy
    // player, and a record without it, like rotor below, an ordinary channel.
    auto coin = rig.sound("coin.wav", {{"mediaAPIType", "sfx"}});
    auto old = rig.sound("old.wav", {{"mediaAPIType", "sound"}});
    auto rotor = rig.sound("rotor.wav", {{"loops", -1}});
    auto group = mv::table();
    group->set(coin, true);
    group->set(rotor, true);
    auto player = rig.player();
    player->loadSoundGroup(group);
    EXPECT_EQ(rig.calls({"load"}), (Lines{"loadEventSound coin.wav -> ok", "loadSound rotor.wav -> ok"}));
    EXPECT_EQ(rig.printedCount("MVAudio : loading sound with old media api : \tcoin.wav"), 1u);

    EXPECT_FALSE(player->playSound(coin)) << "an event sound answers nothing";
    const auto coinCalls = rig.calls({"playEventSound"});
    ASSERT_EQ(coinCalls.size(), 1u);
    // The channel is read from the last character of the logged call, because playSound() gives
    // none back; this holds for channels 1 to 9.
    const int coinChannel = coinCalls[0].back() - '0';
    const int rotorChannel = player->playSound(rotor)->channel;
    // The group mixes both kinds, so a single pause reaches the rotor and passes over the coin.
    player->pauseGroup(group);
    EXPECT_TRUE(rig.audio().isPaused(rotorChannel));
    EXPECT_TRUE(rig.audio().isPlaying(coinChannel)) << "event sounds cannot be paused";
    const auto stopped = player->stopSound(coin);
    ASSERT_TRUE(stopped);
    // The player counts the coin as stopped and reports success although the engine plays it to
    // its end.
    EXPECT_EQ(stopped->count, 1);
    EXPECT_TRUE(stopped->ok);
    EXPECT_TRUE(rig.audio().isPlaying(coinChannel)) << "nor stopped";

    EXPECT_FALSE(player->playSound(old, 0.5));
    // Two calls for one play: the legacy player takes its volume separately from the start.
    EXPECT_EQ(rig.calls({"setLegacyVolume", "playLegacy"}).size(), 2u);
    EXPECT_EQ(rig.audio().legacyVolume(), 0.5);
    player->stopSound(old);
    // The logged stop names neither file nor channel, unlike the stop of an ordinary channel.
    EXPECT_EQ(rig.calls({"stopLegacy"}), (Lines{"stopLegacy"}));
}

}  // namespace
