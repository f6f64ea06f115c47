/*
 * Checks the game's sound catalogue as data, then through the audio player, then against the sound
 * files on disk. The catalogue is loaded as a configuration module, and one helper flattens it
 * into single sound records that the tests share. Groups refer to those same record tables, so
 * many checks rest on table identity rather than on equal contents. The player tests write
 * generated tones at the catalogue's paths, which keeps them independent of the real files.
 */
#include "game/app/Constants.h"
#include "mvlibrary/AudioRig.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/media/MVAudio.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

using testing_support::AudioRig;

namespace {

// Answers null when the configuration is not a table, which the fixture passes on so that a test
// can stop at its first assertion.
mv::TablePtr catalogue(platform::Engine& engine) {
    return mvlibrary::requireConfig(engine, "MVAudioConfig").tableOr(nullptr);
}

// Every sound record of the catalogue: entries, and the variants of variant lists.
std::vector<mv::TablePtr> records(const mv::TablePtr& sounds) {
    // An entry without numbered items is a sound itself. One with items is a list, and only its
    // variants are collected, not the list table.
    std::vector<mv::TablePtr> all;
    sounds->forEach([&](const mv::Value&, const mv::Value& entry) {
        if (entry.table()->length() == 0) all.push_back(entry.table());
        for (const auto& v : entry.table()->items())
            all.push_back(v.table());
    });
    return all;
}

// Cuts off the folder by length without checking it, so the path must begin with the sounds
// folder.
std::string fileName(const mv::TablePtr& info) {
    return info->string("file").substr(game::soundsResourcesFolder.size());
}

// The members depend on each other in declaration order: engine, then config, then sounds. The
// group helper does not check config, so tests assert on sounds before they call it.
class Catalogue : public ::testing::Test {
protected:
    platform::Engine engine;
    mv::TablePtr config = catalogue(engine);
    mv::TablePtr sounds = config ? config->table("sounds") : nullptr;
    mv::TablePtr group(const char* name) const { return config->table("groups")->table(name); }
};

TEST_F(Catalogue, FiftyFourKeysWhoseFilesLieInTheSoundsFolder) {
    ASSERT_TRUE(sounds);
    EXPECT_EQ(sounds->count(), 54u);
    const auto all = records(sounds);
    // The 54 keys are 51 single sounds and 3 lists. The lists hold 4 + 3 + 3 = 10 variants, which
    // makes 61 records.
    EXPECT_EQ(all.size(), 61u);  // 51 sounds and the 10 variants of three lists
    std::set<std::string> files;
    for (const auto& info : all) {
        const std::string file = info->string("file");
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(file.rfind(game::soundsResourcesFolder, 0), 0u) << file;
        EXPECT_EQ(file.substr(file.size() - 4), ".mp3") << file;
        files.insert(file);
        for (const char* never : {"fadeout", "duration", "channel"})
            EXPECT_FALSE(info->has(never)) << file;
    }
    EXPECT_EQ(files.size(), all.size()) << "one file per sound";
}

TEST_F(Catalogue, TellingEntriesDifferFromTheRuleAndEveryOtherSoundFollowsIt) {
    ASSERT_TRUE(sounds);
    struct Case {
        const char* key;
        const char* file;
        bool music;
        double loops;   // 0: plays once
        double fadein;  // 0: none
    };
    const Case telling[] = {
        {"kBGMMenu", "mus_zavru_menu_loop.mp3", true, -1, 500},
        {"kBGMGame", "mus_zavru_maintheme_loop.mp3", true, -1, 500},
        {"kBGMRevive", "mus_zavru_revive_screen_loop.mp3", true, -1, 0},
        {"kBGHelicopterLoop", "bg_menu_helicopter_loop.mp3", false, -1, 0},
        {"kSFXResultsXPBarFillLoop", "snd_results_XP_bar_filling_loop.mp3", false, -1, 0},
        {"kSFXChopperLoop", "snd_ingame_chop_going_loop.mp3", false, -1, 0},
        {"kSFXChopperDown", "snd_ingame_chop_going_down.mp3", false, 0, 0},
        {"kSFXChopperUp", "snd_ingame_chop_going_up.mp3", false, 0, 0},
    };
    // Holds the addresses of the exceptional records. The later loop meets the same tables again
    // and skips them, and every other record must follow the common rule.
    std::set<const mv::Table*> special;
    for (const Case& c : telling) {
        const mv::TablePtr info = sounds->table(c.key);
        ASSERT_TRUE(info) << c.key;
        special.insert(info.get());
        EXPECT_EQ(fileName(info), c.file) << c.key;
        EXPECT_EQ(info->get("isBackground").truthy(), c.music) << c.key;
        EXPECT_EQ(info->number("loops", 0), c.loops) << c.key;
        EXPECT_EQ(info->number("fadein", 0), c.fadein) << c.key;
        EXPECT_TRUE(info->get("mediaAPIType").isNil()) << c.key << ": a channel sound everywhere";
    }
    for (const auto& info : records(sounds)) {
        if (special.count(info.get())) continue;
        EXPECT_EQ(info->get("mediaAPIType"), mv::Value("sfx")) << fileName(info);
        EXPECT_FALSE(info->has("isBackground") || info->has("loops") || info->has("fadein"))
            << fileName(info);
    }
    const std::pair<const char*, const char*> someRuleEntries[] = {
        {"kSFXButton1", "snd_menus_button_generic.mp3"},
        {"kSFXGemGet", "snd_ingame_gem_spawn.mp3"},
        {"kSFXMagnetLoop", "snd_ingame_item_magnet_loop.mp3"},
        {"kSFXIntroZ", "snd_title_anim_letters_enter_Z.mp3"},
        {"kSFXBulletHitPlayer", "snd_ingame_shoot_hit_chopper.mp3"},
        {"kSFXReviveButtonYes", "snd_revive_screen_button_yes_use_gems.mp3"},
    };
    for (const auto& [key, file] : someRuleEntries)
        EXPECT_EQ(fileName(sounds->table(key)), file) << key;

    const std::pair<const char*, int> lists[] = {
        {"kSFXBulletHitEnemy", 4}, {"kSFXBulletHitObstacle", 3}, {"kSFXPlayerTakeDamage", 3}};
    for (const auto& [key, n] : lists) {
        const mv::TablePtr list = sounds->table(key);
        EXPECT_EQ(list->string("mode"), "randomWithoutRepetition") << key;
        ASSERT_EQ(list->length(), static_cast<std::size_t>(n)) << key;
        // Lists count from 1, so item n is the last variant. For n = 4 its file must end in
        // "_var_04.mp3".
        EXPECT_TRUE(fileName(list->get(n).table()).ends_with("_var_0" + std::to_string(n) + ".mp3")) << key;
    }
    EXPECT_EQ(fileName(sounds->table("kSFXPlayerTakeDamage")->get(1).table()),
              "snd_ingame_take_damage_var_01.mp3");
}

TEST_F(Catalogue, GroupsHoldTheRecordsThemselvesAndEverySoundButOneBelongsToExactlyOne) {
    ASSERT_TRUE(sounds);
    const mv::TablePtr general = group("kGeneralSoundGroup"), run = group("kGameSoundGroup");
    ASSERT_TRUE(general && run);
    EXPECT_EQ(general->count(), 28u);
    EXPECT_EQ(run->count(), 32u);
    // The one record outside both groups. Leaving it out of the 61 gives 60, which is 28 + 32.
    const mv::Value fourthHit = sounds->table("kSFXBulletHitEnemy")->get(4);
    for (const auto& info : records(sounds)) {
        // Group members are keys, looked up by the record table itself. The sum would be 2 for a
        // sound in both groups, so the comparison catches duplicates as well as gaps.
        const int in =
            (general->get(mv::Value(info)).truthy() ? 1 : 0) + (run->get(mv::Value(info)).truthy() ? 1 : 0);
        EXPECT_EQ(in, mv::Value(info) == fourthHit ? 0 : 1) << fileName(info);
    }
    // 60 members, each of the 60 grouped records found in one group: no member is a copy.
    EXPECT_TRUE(general->get(sounds->get("kBGMGame")).truthy()) << "the main theme sits in the general group";
    EXPECT_TRUE(run->get(sounds->get("kBGMRevive")).truthy());
    EXPECT_TRUE(run->get(sounds->get("kSFXChopperUp")).truthy());
}

// Every sound file of the catalogue, written as a tone.
void writeSounds(AudioRig& rig) {
    for (const auto& info : records(catalogue(rig.engine)->table("sounds"))) {
        testing_support::writeTone(rig.resources / info->string("file"), 2000, testing_support::kToneRate);
    }
}

TEST(CataloguePlayed, OnceTheRunsGroupIsLoadedOnlyTheFourthEnemyHitLoadsWhenItIsFirstDrawn) {
    AudioRig rig;
    writeSounds(rig);
    const auto config = catalogue(rig.engine);
    auto player = rig.player();
    player->loadSoundGroup(config->table("groups")->get("kGameSoundGroup"));
    EXPECT_EQ(rig.calls({"loadSound", "loadStream"}).size(), 32u);
    rig.printed->clear();
    for (const char* key : {"kSFXBulletHitEnemy", "kSFXBulletHitObstacle", "kSFXPlayerTakeDamage"}) {
        const mv::Value list = config->table("sounds")->get(key);
        // Forty draws from a list of at most four variants give each one ample chance to come up.
        // The channel is stopped after every play so that the 120 sounds do not pile up.
        for (int i = 0; i < 40; ++i) {
            const auto played = player->playSound(list);
            ASSERT_TRUE(played && played->channel != 0) << key;
            player->stopChannels({played->channel});
        }
    }
    // A single warning shows two things: the other variants came with the group, and the fourth
    // stays loaded after its first play.
    ASSERT_EQ(rig.printed->size(), 1u);
    EXPECT_EQ(rig.printed->front(),
              "WARNING : MVAudio : playSound - playing sound was not loaded (will load sound "
              "file: 'assets/Sounds/snd_ingame_shoot_hit_enemy_var_04.mp3')");
}

TEST(CataloguePlayed, OnAndroidPausingTheRunsGroupPausesTheRotorsAndTheReviveThemeOnly) {
    AudioRig rig("android-tablet");
    writeSounds(rig);
    const auto config = catalogue(rig.engine);
    const auto sounds = config->table("sounds");
    const mv::Value run = config->table("groups")->get("kGameSoundGroup");
    auto player = rig.player();
    player->loadSoundGroup(run);
    std::vector<int> paused;
    for (const char* key : {"kBGMRevive", "kSFXChopperLoop", "kSFXChopperUp", "kSFXChopperDown"}) {
        const auto played = player->playSound(sounds->get(key));
        ASSERT_TRUE(played && played->channel != 0) << key;
        paused.push_back(played->channel);
    }
    rig.calls();
    // The coin sound goes out as an event sound, for which playSound returns nothing. Its channel
    // therefore has to be read from the last word of the recorded call.
    EXPECT_FALSE(player->playSound(sounds->get("kSFXCoinGet")));
    const auto coin = rig.calls({"playEventSound"});
    ASSERT_EQ(coin.size(), 1u);
    const int coinChannel = std::stoi(coin[0].substr(coin[0].rfind(' ') + 1));

    player->pauseGroup(run);
    for (const int ch : paused)
        EXPECT_TRUE(rig.audio().isPaused(ch)) << ch;
    // The coin belongs to the paused group too, yet it must keep playing, because only the channel
    // sounds are paused.
    EXPECT_TRUE(rig.audio().isPlaying(coinChannel)) << "the coin's event sound plays on";
    player->resumeGroup(run);
    for (const int ch : paused)
        EXPECT_TRUE(rig.audio().isPlaying(ch)) << ch;
}

}  // namespace

namespace {

// Loads the files in the resource directory itself, not generated tones, and prints the audio
// error for any that fails.
TEST(CatalogueFiles, EveryFileOfTheCatalogueIsAGeneratedSoundThatLoads) {
    AudioRig rig;
    const auto sounds = catalogue(rig.engine)->table("sounds");
    std::set<std::string> named;
    for (const auto& info : records(sounds)) {
        const std::string path = std::string(ZAVRU_RESOURCE_DIR) + "/" + info->string("file");
        named.insert(fileName(info));
        EXPECT_TRUE(rig.audio().loadSound(path)) << path << ": " << rig.audio().lastError();
    }
    std::set<std::string> generated;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(ZAVRU_RESOURCE_DIR) + "/assets/Sounds")) {
        generated.insert(entry.path().filename().string());
    }
    // Comparing whole sets works both ways: a file without an entry fails as surely as an entry
    // without a file. Directory order does not matter, since sets are sorted.
    EXPECT_EQ(generated, named) << "no sound file without an entry";
}

}  // namespace
