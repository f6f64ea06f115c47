/*
 * Builds the sound catalogue and sorts its records into two load groups when the module is loaded.
 * Small factories make the records for effects, themes, channel sounds and variant lists;
 * makeSounds files them under their keys, and makeGroup then looks the keys up again to collect
 * the records into sets. Both groups must be made from the one table that is also returned,
 * because a second call of makeSounds would give equal looking but different records. The 54 keys
 * are split between the groups with no overlap, 28 general and 26 for the run.
 */
#include "game/app/Constants.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace {

// The game's sounds by key, and the two groups that the scenes load and the pause popup pauses.
// The groups hold the very records of `sounds`: the player knows a sound by its record.

std::string soundFile(std::string_view name) {
    // Nothing is put between the two parts, so any separator has to be part of the folder
    // constant.
    return std::string(game::soundsResourcesFolder) + std::string(name);
}

// Most sounds: an effect played once, a short event sound on Android.
mv::TablePtr effect(std::string_view name) {
    return mv::record({{"file", soundFile(name)}, {"mediaAPIType", "sfx"}});
}

// An endless theme that fades in over `fadein` ms (none when 0).
mv::TablePtr music(std::string_view name, double fadein) {
    auto entry = mv::record({{"file", soundFile(name)}, {"isBackground", true}, {"loops", -1}});
    // With 0 the field stays absent instead of being stored as 0; kBGMRevive is the theme that
    // takes this path, while the menu and game themes get 500.
    if (fadein > 0) entry->set("fadein", fadein);
    return entry;
}

// A sound on a channel of its own on every platform: its callers stop it or fade it out.
mv::TablePtr channelSound(std::string_view name, int loops) {
    auto entry = mv::record({{"file", soundFile(name)}});
    // As with the fade, 0 leaves the field out. The chopper's up and down sounds pass 0 and so
    // carry just a file, while the loops pass -1 to run until a caller stops them.
    if (loops != 0) entry->set("loops", loops);
    return entry;
}

// One key that stands for several takes of a sound: the numbered part of the table holds a full
// effect record per take, and the named field "mode" tells how to pick among them. The count must
// be at least 1, since makeGroup recognises a variant list by its non-zero length and would
// otherwise file the list itself as a sound.
mv::TablePtr variants(std::string_view stem, int count) {
    auto list = mv::record({{"mode", "randomWithoutRepetition"}});
    // Counts from 1 because the file names do, which also makes the number of a file equal to the
    // position of its record in the list.
    for (int i = 1; i <= count; ++i) {
        // Numbers below 10 get a leading zero: the stem "snd_ingame_shoot_hit_enemy_var_" with a
        // count of 4 gives the endings 01.mp3 to 04.mp3, and a tenth take would end in 10.mp3.
        list->append(effect(std::string(stem) + (i < 10 ? "0" : "") + std::to_string(i) + ".mp3"));
    }
    return list;
}

// Makes a fresh set of records on each call, so the result has to be kept and passed on wherever
// the same sounds are meant. A key added here also has to be named in one of the two groups below,
// or the scenes will not load the sound with them.
mv::TablePtr makeSounds() {
    auto sounds = mv::table();
    sounds->set("kBGMMenu", music("mus_zavru_menu_loop.mp3", 500));
    sounds->set("kBGMGame", music("mus_zavru_maintheme_loop.mp3", 500));
    sounds->set("kBGMRevive", music("mus_zavru_revive_screen_loop.mp3", 0));
    sounds->set("kBGHelicopterLoop", channelSound("bg_menu_helicopter_loop.mp3", -1));
    sounds->set("kSFXResultsXPBarFillLoop", channelSound("snd_results_XP_bar_filling_loop.mp3", -1));
    sounds->set("kSFXChopperLoop", channelSound("snd_ingame_chop_going_loop.mp3", -1));
    sounds->set("kSFXChopperDown", channelSound("snd_ingame_chop_going_down.mp3", 0));
    sounds->set("kSFXChopperUp", channelSound("snd_ingame_chop_going_up.mp3", 0));

    // These three keys hold lists, not single sounds: 4, 3 and 3 takes. Raising a count needs the
    // matching numbered files, and for the enemy hit also a look at the removal by position at the
    // end of the module.
    sounds->set("kSFXBulletHitEnemy", variants("snd_ingame_shoot_hit_enemy_var_", 4));
    sounds->set("kSFXBulletHitObstacle", variants("snd_ingame_shoot_hit_obstacle_var_", 3));
    sounds->set("kSFXPlayerTakeDamage", variants("snd_ingame_take_damage_var_", 3));

    // Keys whose sound needs nothing beyond its file. A sound that must loop, fade in or be
    // stopped by its caller belongs with the calls above, since effect() sets none of those
    // fields.
    const std::pair<const char*, const char*> effects[] = {
        // Menus, results and popups
        {"kSFXButton1", "snd_menus_button_generic.mp3"},
        {"kSFXResultsLevelUpButtonOk", "snd_results_level_up_button_ok.mp3"},
        {"kSFXResultsLevelUp", "snd_results_level_up.mp3"},
        {"kSFXResultsCountCoins", "snd_results_scores_counting_coins.mp3"},
        {"kSFXResultsAppear", "snd_results_screen_appear.mp3"},
        {"kSFXResultsShowLevelUpUnlocks", "snd_results_show_level_up_unlocks_popup.mp3"},
        {"kSFXResultsXPBarComplete", "snd_results_XP_bar_filling_complete.mp3"},
        {"kSFXReviveButtonNo", "snd_revive_screen_button_no.mp3"},
        {"kSFXReviveButtonYes", "snd_revive_screen_button_yes_use_gems.mp3"},
        {"kSFXCheckboxOff", "snd_settings_checkbox_uncheck.mp3"},
        {"kSFXCheckboxOn", "snd_settings_checkbox.mp3"},
        // Shop
        {"kSFXShopBuyCoin", "snd_shop_buy_coin.mp3"},
        {"kSFXShopBuyGem", "snd_shop_buy_gems.mp3"},
        {"kSFXShopUnlock", "snd_shop_buy_unlock.mp3"},
        {"kSFXShopUpgrade", "snd_shop_buy_upgrade.mp3"},
        // Title, tutorial and daily reward
        {"kSFXIntroZ", "snd_title_anim_letters_enter_Z.mp3"},
        {"kSFXIntroA", "snd_title_anim_letters_enter_A.mp3"},
        {"kSFXIntroV", "snd_title_anim_letters_enter_V.mp3"},
        {"kSFXIntroR", "snd_title_anim_letters_enter_R.mp3"},
        {"kSFXIntroU", "snd_title_anim_letters_enter_U.mp3"},
        {"kSFXButtonStart", "snd_title_button_start.mp3"},
        {"kSFXTutorialNext", "snd_tutorial_next_step.mp3"},
        {"kSFXDailyRewardStar", "snd_daily_reward_get_star.mp3"},
        {"kSFXDailyRewardBlink", "snd_daily_reward_star_blink.mp3"},
        // Run, chopper and pickups
        {"kSFXChopperFlap", "snd_ingame_flappcopter_flapping.mp3"},
        {"kSFXChopperCollide", "snd_ingame_zavru_collide.mp3"},
        {"kSFXCoinGet", "snd_ingame_coin_get.mp3"},
        {"kSFXCoinSpawn", "snd_ingame_coin_spawn.mp3"},
        {"kSFXGemGet", "snd_ingame_gem_spawn.mp3"},
        {"kSFXPowerupSpawn", "snd_ingame_enemy_spawn_powerup.mp3"},
        {"kSFXPowerupGetHp", "snd_ingame_item_get_hp.mp3"},
        {"kSFXPowerupGetMagnet", "snd_ingame_item_get_magnet.mp3"},
        {"kSFXPowerupGetScoreMultiplier", "snd_ingame_item_get_multiplier.mp3"},
        {"kSFXMagnetLoop", "snd_ingame_item_magnet_loop.mp3"},
        // Run, explosions and shots
        {"kSFXEnemyExplodeBig", "snd_ingame_enemy_explode_big.mp3"},
        {"kSFXEnemyExplodeMedium", "snd_ingame_enemy_explode_medium.mp3"},
        {"kSFXEnemyExplodeSmall", "snd_ingame_enemy_explode_small.mp3"},
        {"kSFXPlayerExplode", "snd_ingame_player_explode.mp3"},
        {"kSFXShootGatling", "snd_ingame_enemy_shoot_gatling.mp3"},
        {"kSFXShootPhaser", "snd_ingame_enemy_shoot_phaser.mp3"},
        {"kSFXShootEnemyBig", "snd_ingame_enemy_shoot_single_big.mp3"},
        {"kSFXShootEnemySmall", "snd_ingame_enemy_shoot_single_small.mp3"},
        {"kSFXBulletHitPlayer", "snd_ingame_shoot_hit_chopper.mp3"},
    };
    // Runs after the special sounds are set, so a key that stood in both places would end up with
    // the plain effect from this table.
    for (const auto& [key, file] : effects)
        sounds->set(key, effect(file));
    return sounds;
}

// A set of the entries of `keys`; a variant list stands for its variants.
mv::TablePtr makeGroup(const mv::TablePtr& sounds, std::initializer_list<const char*> keys) {
    // The records themselves are the keys of this set and `true` is a mere marker. A sound that is
    // reached twice therefore still counts once.
    auto group = mv::table();
    for (const char* key : keys) {
        // Each key has to be one that makeSounds sets, spelled the same way, because the entry is
        // used at once without a test for a missing one.
        const mv::TablePtr entry = sounds->table(key);
        // A single sound has named fields only, so its length is 0 and the record itself goes in.
        // For a variant list the length is its number of takes, and the list is kept out of the
        // set because it has no file of its own.
        if (entry->length() == 0) group->set(entry, true);
        // For a single sound there are no items and the loop does nothing. For
        // kSFXBulletHitObstacle it adds three records.
        for (const auto& variant : entry->items())
            group->set(variant, true);
    }
    return group;
}

const platform::RegisterModule registration("MVConfig.MVAudioConfig", [](platform::Engine&) {
    // One call feeds both groups and the returned catalogue; this is what keeps the records in the
    // groups identical to those found by key.
    const mv::TablePtr sounds = makeSounds();
    auto groups = mv::table();
    groups->set("kGeneralSoundGroup", makeGroup(sounds, {"kBGMMenu",
                                                         "kBGMGame",
                                                         "kBGHelicopterLoop",
                                                         "kSFXButton1",
                                                         "kSFXResultsLevelUpButtonOk",
                                                         "kSFXResultsLevelUp",
                                                         "kSFXResultsCountCoins",
                                                         "kSFXResultsAppear",
                                                         "kSFXResultsShowLevelUpUnlocks",
                                                         "kSFXResultsXPBarComplete",
                                                         "kSFXResultsXPBarFillLoop",
                                                         "kSFXReviveButtonNo",
                                                         "kSFXReviveButtonYes",
                                                         "kSFXCheckboxOff",
                                                         "kSFXCheckboxOn",
                                                         "kSFXShopBuyCoin",
                                                         "kSFXShopBuyGem",
                                                         "kSFXShopUnlock",
                                                         "kSFXShopUpgrade",
                                                         "kSFXIntroZ",
                                                         "kSFXIntroA",
                                                         "kSFXIntroV",
                                                         "kSFXIntroR",
                                                         "kSFXIntroU",
                                                         "kSFXButtonStart",
                                                         "kSFXTutorialNext",
                                                         "kSFXDailyRewardStar",
                                                         "kSFXDailyRewardBlink"}));
    // The 23 single sounds and the three lists with 4, 3 and 3 takes make 33 records; the removal
    // below leaves 32. Kept in a variable, unlike the general group, so that this record can be
    // taken out before the group is stored.
    auto game = makeGroup(sounds, {"kBGMRevive",
                                   "kSFXChopperDown",
                                   "kSFXChopperLoop",
                                   "kSFXChopperUp",
                                   "kSFXChopperCollide",
                                   "kSFXChopperFlap",
                                   "kSFXCoinGet",
                                   "kSFXCoinSpawn",
                                   "kSFXGemGet",
                                   "kSFXPowerupSpawn",
                                   "kSFXPowerupGetHp",
                                   "kSFXPowerupGetMagnet",
                                   "kSFXPowerupGetScoreMultiplier",
                                   "kSFXMagnetLoop",
                                   "kSFXEnemyExplodeBig",
                                   "kSFXEnemyExplodeMedium",
                                   "kSFXEnemyExplodeSmall",
                                   "kSFXPlayerExplode",
                                   "kSFXShootGatling",
                                   "kSFXShootPhaser",
                                   "kSFXShootEnemyBig",
                                   "kSFXShootEnemySmall",
                                   "kSFXBulletHitPlayer",
                                   "kSFXBulletHitEnemy",
                                   "kSFXBulletHitObstacle",
                                   "kSFXPlayerTakeDamage"});
    // The fourth variant of the enemy hit sound belongs to no group: it is loaded the first time it
    // is drawn.
    game->set(sounds->table("kSFXBulletHitEnemy")->get(4), mv::Value());
    groups->set("kGameSoundGroup", game);
    // The catalogue still holds all four enemy hit takes, since the removal touched the group and
    // not the list.
    return mv::Value(mv::record({{"sounds", sounds}, {"groups", groups}}));
});

}  // namespace
