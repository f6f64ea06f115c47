// The asset tables and texts against the art, the sounds and the item catalogue: every key the run and
// the menus look up finds its frame, its sound, its numbers and its text.

#include "game/data/ConfigConstants.h"

#include "game/data/ConfigTexts.h"
#include "platform/app/Engine.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Cross-checks the asset and text tables by walking fixed lists of keys and following each key
// through the tables to what it finally names: a sheet frame, a sound, a pair of numbers or a
// text. GoogleTest builds a new fixture for each test, so every test loads the modules through its
// own engine and no state passes between them. Many tests pair a loop over the expected keys with
// a count of the table, which together catch a missing key and a surplus one. A new item or model
// therefore needs its key in these lists as well as in the tables.
const std::vector<std::string> kPlayers = {
    "kPlayerA1", "kPlayerA2", "kPlayerA3", "kPlayerA4", "kPlayerB1",     "kPlayerB2",
    "kPlayerB3", "kPlayerB4", "kPlayerC1", "kPlayerC2", "kPlayerC3",     "kPlayerC4",
    "kPlayerD1", "kPlayerD2", "kPlayerD3", "kPlayerD4", "kPlayerSpecial"};
const std::vector<std::string> kEnemies = {"kEnemyA1", "kEnemyA2", "kEnemyB1", "kEnemyB2", "kEnemyC1",
                                           "kEnemyC2", "kEnemyD1", "kEnemyD2", "kEnemyE1", "kEnemyE2"};
const std::vector<std::string> kWeapons = {"kWeaponMachineGun",     "kWeaponBeam", "kWeaponMissile",
                                           "kWeaponLaser",          "kWeaponWave", "kWeaponFlame",
                                           "kWeaponSuperMachineGun"};
const std::vector<std::string> kSideWeapons = {
    "kSideWeaponOrbitoid",   "kSideWeaponTwinHovers", "kSideWeaponTwinOrbits", "kSideWeaponPlanetary",
    "kSideWeaponChargeShot", "kSideWeaponHoverArray", "kSideWeaponAlien"};
// Vehicles are item keys, apart from the player models above: both have icons and names, but only
// vehicles stand in the items index, and only player models have descriptions.
const std::vector<std::string> kVehicles = {"kVehicleRed", "kVehicleYellow", "kVehicleGreen", "kVehicleDark",
                                            "kVehicleFlappy"};

// Takes its first list by value, so the shared constants stay unchanged and calls can be nested to
// join three or more lists.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class AssetTables : public ::testing::Test {
protected:
    // Must stay the first member: members are initialised in declaration order, and every table
    // below is loaded through this engine.
    platform::Engine engine;
    mv::TablePtr constants = engine.require(std::string(game::kConfigConstantsModule)).table();
    mv::TablePtr texts = engine.require(std::string(game::kConfigTextsModule)).table();
    mv::TablePtr models = engine.require(std::string(game::kScreenGameModelsModule)).table();
    mv::TablePtr gameSheet = engine.require("assets.ScreenGame.ScreenGame-sheet").table();
    mv::TablePtr icons = engine.require("assets.General.Icons-sheet").table();
    mv::TablePtr missingCredit = engine.require("assets.PopupMissingCredit.PopupMissingCredit-sheet").table();
    mv::TablePtr sounds = engine.require("MVConfig.MVAudioConfig").table()->table("sounds");

    // A missing table is reported here as a failure, then replaced by an empty one, so the calling
    // test goes on to its own checks instead of dereferencing null.
    mv::TablePtr table(const char* name) const {
        const mv::TablePtr t = constants->table(name);
        EXPECT_TRUE(t) << name;
        return t ? t : mv::table();
    }
    // The string test comes first, so a nil from a failed lookup gives false without reaching the
    // sheet's function. That function takes the sheet itself as its first argument and answers
    // with a number for a name it knows.
    static bool inSheet(const mv::TablePtr& sheet, const mv::Value& name) {
        return name.isString() && sheet->get("getFrameIndex")(sheet, name).isNumber();
    }
    // The untrimmed size of a frame of the game sheet.
    std::pair<double, double> frameSize(const mv::Value& name) const {
        // The name has to be in the sheet already, since the index found here is used at once to
        // fetch the frame; callers check with inSheet beforehand.
        const mv::TablePtr f = gameSheet->table("sheet")->table("frames")->table(
            gameSheet->get("getFrameIndex")(gameSheet, name));
        // A frame that carries a source size is measured by it; any other frame is measured by its
        // own width and height.
        if (f->has("sourceWidth")) return {f->number("sourceWidth"), f->number("sourceHeight")};
        return {f->number("width"), f->number("height")};
    }
    static bool isPoint(const mv::Value& v) {
        const mv::TablePtr p = v.tableOr(nullptr);
        return p && p->get("x").isNumber() && p->get("y").isNumber();
    }
};

TEST_F(AssetTables, EveryModelHasItsAnimationOffsetsCentreAndDeathSound) {
    const auto all = concat(kPlayers, kEnemies);
    const mv::TablePtr images = table("vehicleImages"), guns = table("vehicleWeaponOffsets"),
                       centres = table("vehicleCenterOffsets"), deaths = table("vehicleDeathSounds");
    // With the loop below, which needs every listed key, this equality leaves no room for an
    // animation of an unlisted model: 17 players and 10 enemies make 27.
    EXPECT_EQ(images->count(), all.size());
    for (const std::string& k : all) {
        SCOPED_TRACE(k);
        const mv::TablePtr frames = images->table(k);
        ASSERT_TRUE(frames);
        ASSERT_GE(frames->length(), 1u);
        for (const mv::Value& f : frames->items())
            EXPECT_TRUE(inSheet(gameSheet, f)) << f.toString();
        // These two stop the test on failure because the offsets are read as tables further down.
        ASSERT_TRUE(isPoint(guns->get(k)));
        ASSERT_TRUE(isPoint(centres->get(k)));
        EXPECT_TRUE(sounds->has(deaths->get(k))) << deaths->get(k).toString();

        // The gun lies on the picture, shown at the game's scale, on the side the model flies to.
        const auto [w, h] = frameSize(frames->items()[0]);
        const double scale = 1.25;
        const mv::TablePtr gun = guns->table(k), centre = centres->table(k);
        // Offsets are measured from the middle of the picture, so the limit is half its scaled
        // size: a frame 64 wide allows 40 either way. The tiny margin keeps rounding from failing
        // a gun that sits exactly on the edge.
        EXPECT_LE(std::abs(gun->number("x")), w / 2 * scale + 1e-9);
        EXPECT_LE(std::abs(gun->number("y")), h / 2 * scale + 1e-9);
        // Enemies need a negative x and players a positive one. The factor turns an enemy's -20
        // into 20, so one comparison serves both, and a gun at exactly 0 fails for either.
        EXPECT_GT(gun->number("x") * (k.rfind("kEnemy", 0) == 0 ? -1 : 1), 0);
        EXPECT_LE(std::abs(centre->number("x")), w / 2 * scale);
        EXPECT_LE(std::abs(centre->number("y")), h / 2 * scale);
    }
}

TEST_F(AssetTables, OffsetsAreTheGeneratedOnesAtTheGamesScaleAndTheImagesTheGeneratedTables) {
    for (const char* name : {"vehicleWeaponOffsets", "vehicleCenterOffsets", "sideVehicleWeaponOffsets"}) {
        const mv::TablePtr generated = models->table(name);
        ASSERT_TRUE(generated) << name;
        EXPECT_EQ(table(name)->count(), generated->count()) << name;
        // An ASSERT inside the lambda leaves only that call, so the remaining keys are still
        // compared. A generated x of 10 has to appear as 12.5.
        generated->forEach([&](const mv::Value& key, const mv::Value& p) {
            const mv::TablePtr scaled = table(name)->table(key);
            ASSERT_TRUE(scaled) << key.toString();
            EXPECT_DOUBLE_EQ(scaled->number("x"), p.table()->number("x") * 1.25) << key.toString();
            EXPECT_DOUBLE_EQ(scaled->number("y"), p.table()->number("y") * 1.25) << key.toString();
        });
    }
    // These tables are expected unscaled, the hitbox radii included, unlike the offsets above.
    for (const char* name :
         {"vehicleImages", "sideVehicleImages", "bulletImages", "itemIcons", "bulletHitboxRadii"})
        EXPECT_EQ(constants->get(name), models->get(name)) << name;
}

TEST_F(AssetTables, EveryEnemyFiresAValidBulletWithASound) {
    const mv::TablePtr bullets = table("enemyBulletAssets"), shots = table("enemyShootSounds"),
                       valid = table("bulletValidAssets");
    EXPECT_EQ(bullets->count(), kEnemies.size());
    for (const std::string& k : kEnemies) {
        // Two lookups in a row: the enemy gives a bullet key, and that key must be flagged true
        // among the valid bullets.
        EXPECT_EQ(valid->get(bullets->get(k)), mv::Value(true)) << k;
        EXPECT_TRUE(sounds->has(shots->get(k))) << k;
    }
}

TEST_F(AssetTables, EveryBulletHasAFrameAndARadiusThatFitsIt) {
    const mv::TablePtr valid = table("bulletValidAssets"), images = table("bulletImages"),
                       radii = table("bulletHitboxRadii");
    std::size_t n = 0;
    valid->forEach([&](const mv::Value& k, const mv::Value& v) {
        // The table also holds entries such as "default" whose value is a bullet key, not true;
        // they are skipped here and followed separately at the end.
        if (v != mv::Value(true)) return;
        ++n;
        SCOPED_TRACE(k.toString());
        ASSERT_TRUE(inSheet(gameSheet, images->get(k)));
        // The fallback of -1 makes a bullet without a radius fail the check for a positive one.
        const double r = radii->number(k, -1);
        const auto [w, h] = frameSize(images->get(k));
        EXPECT_GT(r, 0);
        // The longer side sets the limit, so a 40 by 12 frame allows a radius of up to 20.
        EXPECT_LE(r, std::max(w, h) / 2);
    });
    EXPECT_EQ(n, 20u);
    EXPECT_EQ(valid->get(valid->get("default")), mv::Value(true));
    EXPECT_EQ(valid->get(valid->get("defaultPlayerBullet")), mv::Value(true));
}

TEST_F(AssetTables, EveryWeaponKeyHasAPenetrationFlagAndOnlyTheLaserPierces) {
    const mv::TablePtr flags = table("weaponBulletPenetrates");
    for (const std::string& k : concat(kWeapons, kSideWeapons)) {
        // A missing flag must fail here and not pass for "does not pierce", so the type is checked
        // before the value is read.
        ASSERT_TRUE(flags->get(k).isBoolean()) << k;
        EXPECT_EQ(flags->get(k).boolean(), k == "kWeaponLaser") << k;
    }
    EXPECT_EQ(flags->count(), 14u);
}

TEST_F(AssetTables, DronesAnimateOverGameFramesAndHaveGunOffsets) {
    const mv::TablePtr valid = table("sideWeaponValidAssets"), images = table("sideVehicleImages"),
                       guns = table("sideVehicleWeaponOffsets");
    for (const std::string& k : kSideWeapons) {
        EXPECT_EQ(valid->get(k), mv::Value(true)) << k;
        ASSERT_TRUE(images->table(k)) << k;
        for (const mv::Value& f : images->table(k)->items())
            EXPECT_TRUE(inSheet(gameSheet, f)) << k;
        EXPECT_TRUE(isPoint(guns->get(k))) << k;
    }
    EXPECT_EQ(valid->get(valid->get("default")), mv::Value(true));
    EXPECT_EQ(table("weaponValidAssets")->get(table("weaponValidAssets")->get("default")), mv::Value(true));
}

TEST_F(AssetTables, IconsNamesAndDefaultsCoverEveryItemAndPlayerModel) {
    const mv::TablePtr index = table("googleTagsManagerItemsIndex"), itemIcons = table("itemIcons"),
                       names = texts->table("itemNames");
    // 5 vehicles, 7 weapons and 7 side weapons. As the loop below finds all of these, the total
    // also shows that no player model is in the index.
    EXPECT_EQ(index->count(), 19u);
    const auto keys = concat(concat(concat(kVehicles, kWeapons), kSideWeapons), kPlayers);
    for (const std::string& k : keys) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(inSheet(icons, itemIcons->get(k)));
        ASSERT_TRUE(names->table(k));
        EXPECT_EQ(names->table(k)->length(), 1u);
    }
    // The prefix is matched only at the start of the key, so "kSideWeaponAlien" is not taken for a
    // weapon and falls through to "sideweapon".
    for (const std::string& k : concat(concat(kVehicles, kWeapons), kSideWeapons))
        EXPECT_EQ(index->get(k), mv::Value(k.rfind("kVehicle", 0) == 0  ? "vehicle"
                                           : k.rfind("kWeapon", 0) == 0 ? "weapon"
                                                                        : "sideweapon"))
            << k;
    EXPECT_TRUE(inSheet(icons, itemIcons->get("default")));
    EXPECT_EQ(names->table("kVehicleFlappy")->get(1), names->table("kPlayerSpecial")->get(1));
    EXPECT_EQ(names->table("default")->get(1), mv::Value(" "));
    const mv::TablePtr equips = table("defaultEquips");
    EXPECT_EQ(equips->get("vehicle"), mv::Value("kVehicleRed"));
    EXPECT_EQ(equips->get("weapon"), mv::Value("kWeaponMachineGun"));
    EXPECT_TRUE(equips->get("sideweapon").isNil());
}

TEST_F(AssetTables, MissingCreditPicturesAndShopPathsNameBothCurrencies) {
    const mv::TablePtr images = table("creditMissingImages"), shops = table("creditShopDataPath");
    for (const char* credit : {"kCreditSoftCurrency", "kCreditHardCurrency"}) {
        EXPECT_TRUE(inSheet(missingCredit, images->get(credit))) << credit;
        EXPECT_EQ(texts->table("creditNames")->get(credit).isString(), true) << credit;
    }
    // Only the module paths are compared as text; the shop modules are not loaded here.
    EXPECT_EQ(shops->get("kCreditSoftCurrency"),
              mv::Value("Screens.ContentShop.ContentShopSoftCurrencyData"));
    EXPECT_EQ(shops->get("kCreditHardCurrency"),
              mv::Value("Screens.ContentShop.ContentShopHardCurrencyData"));
}

TEST_F(AssetTables, AnalyticsSegmentsAscend) {
    for (const char* name : {"analyticsScoreSegments", "analyticsEarnedCoinsSegments"}) {
        const auto& bounds = table(name)->items();
        // Needs two bounds, as a shorter list would pass the loop below without a single
        // comparison. Equal neighbours fail too, since the order is strict.
        ASSERT_GE(bounds.size(), 2u) << name;
        for (std::size_t i = 1; i < bounds.size(); ++i)
            EXPECT_LT(bounds[i - 1].number(), bounds[i].number()) << name;
    }
}

TEST_F(AssetTables, DescriptionsAreTwoOrThreeShortLinesAndUpgradeLinesFollowTheArticle) {
    const mv::TablePtr descriptions = texts->table("itemDescriptions");
    const auto keys = concat(concat(kPlayers, kWeapons), kSideWeapons);
    EXPECT_EQ(descriptions->count(), keys.size() + 1);  // and `default`
    for (const std::string& k : keys) {
        SCOPED_TRACE(k);
        const mv::TablePtr lines = descriptions->table(k);
        ASSERT_TRUE(lines);
        EXPECT_GE(lines->length(), 2u);
        EXPECT_LE(lines->length(), 3u);
        for (const mv::Value& line : lines->items())
            EXPECT_LE(line.string().size(), 18u) << line.string();
    }
    // one text per chopper line
    EXPECT_EQ(descriptions->get("kPlayerB1"), descriptions->get("kPlayerB4"));
    EXPECT_NE(descriptions->get("kPlayerB1"), descriptions->get("kPlayerC1"));

    const mv::TablePtr upgrades = texts->table("upgradeDescriptions");
    // One entry for each player model except kPlayerSpecial, which the loop skips.
    EXPECT_EQ(upgrades->count(), 16u);
    EXPECT_FALSE(upgrades->has("default"));
    EXPECT_FALSE(upgrades->has("kWeaponLaser"));
    for (const std::string& k : kPlayers) {
        if (k == "kPlayerSpecial") continue;
        SCOPED_TRACE(k);
        const mv::TablePtr lines = upgrades->table(k);
        ASSERT_TRUE(lines);
        // The first model of each line, such as kPlayerB1, has a single blank line in place of the
        // two-line upgrade text.
        if (k.back() == '1') {
            EXPECT_EQ(lines->length(), 1u);
            EXPECT_EQ(lines->get(1), mv::Value(" "));
            continue;
        }
        ASSERT_EQ(lines->length(), 2u);
        EXPECT_EQ(lines->get(1), mv::Value("Your %s"));
        // The article is stored per model, and kPlayerA4 is the only one expected to take "an".
        EXPECT_EQ(lines->get(2), mv::Value(k == "kPlayerA4" ? "has become an" : "has become a"));
    }
}

}  // namespace
