/*
 * Builds the record that links the game's keys to pictures, sounds, bullets and flags. Fixed
 * tables are written out here, while whatever depends on the art is taken from the generated model
 * table, either as it stands or scaled. The key lists at the top feed the sets of valid keys, and
 * some of them also feed sounds and flags, so one added key can reach several tables. The
 * registration at the end loads the model table first and passes it to the builder, which fills
 * missing parts with empty tables.
 */
#include "game/data/ConfigConstants.h"

#include "game/app/Constants.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace game {

namespace {

using Pairs = std::initializer_list<std::pair<const char*, const char*>>;

// The pairs hold plain character pointers, so the texts given here are literals; the values are
// stored as texts, not as lists or flags.
mv::TablePtr textsOf(Pairs pairs) {
    auto t = mv::table();
    for (const auto& [key, value] : pairs)
        t->set(key, value);
    return t;
}

// A set of keys, each mapped to true, and its fallback entry `default`.
mv::TablePtr setOf(std::initializer_list<const char*> keys, const char* fallback) {
    // Keys and fallback live in one table, where a valid key holds true and `default` holds a
    // text. A test for a valid key should therefore compare with true: just looking for any value
    // would also accept the word "default".
    auto t = mv::table();
    for (const char* key : keys)
        t->set(key, true);
    // Written after the keys, so an asset that was itself called "default" would lose its true to
    // the fallback.
    t->set("default", fallback);
    return t;
}

// The generated {x, y} records at the scale the run draws the pictures.
mv::TablePtr scaledPoints(const mv::TablePtr& points) {
    // New records are made instead of changing the generated ones; scaling in place would multiply
    // the numbers again each time the constants are built. With a factor of 0.5, for example, {x =
    // 10, y = -4} becomes {x = 5, y = -2}.
    auto t = mv::table();
    // Without a source table the answer is an empty table, not null, so the entry still exists in
    // the finished record.
    if (!points) return t;
    points->forEach([&t](const mv::Value& key, const mv::Value& value) {
        const mv::TablePtr p = value.tableOr(nullptr);
        // An entry that is not a table is left out of the result, so its key has no offset at all
        // rather than one of zero.
        if (!p) return;
        t->set(key, mv::record({{"x", p->number("x") * kGlobalScaleFactor},
                                {"y", p->number("y") * kGlobalScaleFactor}}));
    });
    return t;
}

// Hands on a generated table unscaled. When the models or the named table are missing it answers a
// new empty table, so a reader can look up a key without first testing the table itself.
mv::Value tableOf(const mv::TablePtr& models, const char* name) {
    const mv::TablePtr t = models ? models->table(name) : nullptr;
    return t ? mv::Value(t) : mv::Value(mv::table());
}

// Feeds both the valid player models and their death sounds, so a model added here gets its
// explosion without another entry.
constexpr std::initializer_list<const char*> kPlayerModels = {
    "kPlayerA1", "kPlayerA2", "kPlayerA3", "kPlayerA4", "kPlayerB1",     "kPlayerB2",
    "kPlayerB3", "kPlayerB4", "kPlayerC1", "kPlayerC2", "kPlayerC3",     "kPlayerC4",
    "kPlayerD1", "kPlayerD2", "kPlayerD3", "kPlayerD4", "kPlayerSpecial"};
// Feeds the valid set only. The death sounds, bullets and shooting sounds below name each enemy
// themselves, so a new enemy needs a line in all three as well.
constexpr std::initializer_list<const char*> kEnemyModels = {"kEnemyA1", "kEnemyA2", "kEnemyB1", "kEnemyB2",
                                                             "kEnemyC1", "kEnemyC2", "kEnemyD1", "kEnemyD2",
                                                             "kEnemyE1", "kEnemyE2"};
// Feeds the valid weapons and the penetration flags. The item index below repeats these keys with
// their kind and has to be extended by hand.
constexpr std::initializer_list<const char*> kWeapons = {
    "kWeaponMachineGun", "kWeaponBeam",  "kWeaponMissile",        "kWeaponLaser",
    "kWeaponWave",       "kWeaponFlame", "kWeaponSuperMachineGun"};
// Used in the same two places as the weapons, and likewise repeated by hand in the item index.
constexpr std::initializer_list<const char*> kSideWeapons = {
    "kSideWeaponOrbitoid",   "kSideWeaponTwinHovers", "kSideWeaponTwinOrbits", "kSideWeaponPlanetary",
    "kSideWeaponChargeShot", "kSideWeaponHoverArray", "kSideWeaponAlien"};

}  // namespace

// Accepts null models: the eight entries drawn from them are then empty tables, while the sets,
// sounds, bullets and flags are complete. Each call builds a new record.
mv::TablePtr makeConfigConstants(const mv::TablePtr& models) {
    auto c = mv::table();
    // Tells the kind of an item from its key. Choppers appear here by their vehicle keys, not by
    // the model keys such as kPlayerA1 that the picture tables use.
    c->set("googleTagsManagerItemsIndex", textsOf({
                                              {"kVehicleRed", "vehicle"},
                                              {"kVehicleYellow", "vehicle"},
                                              {"kVehicleGreen", "vehicle"},
                                              {"kVehicleDark", "vehicle"},
                                              {"kVehicleFlappy", "vehicle"},
                                              {"kWeaponMachineGun", "weapon"},
                                              {"kWeaponBeam", "weapon"},
                                              {"kWeaponMissile", "weapon"},
                                              {"kWeaponLaser", "weapon"},
                                              {"kWeaponWave", "weapon"},
                                              {"kWeaponFlame", "weapon"},
                                              {"kWeaponSuperMachineGun", "weapon"},
                                              {"kSideWeaponOrbitoid", "sideweapon"},
                                              {"kSideWeaponTwinHovers", "sideweapon"},
                                              {"kSideWeaponTwinOrbits", "sideweapon"},
                                              {"kSideWeaponPlanetary", "sideweapon"},
                                              {"kSideWeaponChargeShot", "sideweapon"},
                                              {"kSideWeaponHoverArray", "sideweapon"},
                                              {"kSideWeaponAlien", "sideweapon"},
                                          }));
    // No side weapon is equipped unless the player chooses one.
    c->set("defaultEquips", textsOf({{"vehicle", "kVehicleRed"}, {"weapon", "kWeaponMachineGun"}}));

    c->set("playerValidAssets", setOf(kPlayerModels, "kPlayerA1"));
    c->set("enemyValidAssets", setOf(kEnemyModels, "kEnemyA1"));
    // Kept in a variable because this set carries a second fallback, added below before it is
    // stored.
    const mv::TablePtr bullets =
        setOf({"kBulletBigRoundRed",       "kBulletMediumRoundRed",  "kBulletSmallRoundRed",
               "kBulletSmallRoundYellow",  "kBulletSmallRoundGreen", "kBulletSmallRoundBlue",
               "kBulletSmallOvalRed",      "kBulletSmallArrowRed",   "kBulletSmallArrowGreen",
               "kBulletLaserPurple",       "kBulletBigRoundBlue",    "kBulletMediumArrowPurple",
               "kBulletMediumOvalGreen",   "kBulletFlame",           "kBulletLaserRed",
               "kBulletRectangularYellow", "kBulletRectangularRed",  "kBulletMissile",
               "kBulletGlowingGreen",      "kBulletGlowingBlue"},
              "kBulletSmallRoundRed");
    // The general fallback is a bullet that kEnemyA1 also fires, so the player's side has a
    // fallback of its own that looks different. Like `default`, this entry holds a text and is not
    // a valid bullet key.
    bullets->set("defaultPlayerBullet", "kBulletRectangularYellow");
    c->set("bulletValidAssets", bullets);
    c->set("weaponValidAssets", setOf(kWeapons, "kWeaponMachineGun"));
    c->set("sideWeaponValidAssets", setOf(kSideWeapons, "kSideWeaponOrbitoid"));

    // Drawn by the asset generator, with the numbers that follow its pictures.
    c->set("vehicleImages", tableOf(models, "vehicleImages"));
    c->set("sideVehicleImages", tableOf(models, "sideVehicleImages"));
    c->set("bulletImages", tableOf(models, "bulletImages"));
    c->set("itemIcons", tableOf(models, "itemIcons"));
    // The radii pass through as generated, whereas the offsets that follow are multiplied by the
    // scale factor; code that combines the two has to allow for that.
    c->set("bulletHitboxRadii", tableOf(models, "bulletHitboxRadii"));
    c->set("vehicleWeaponOffsets", scaledPoints(models ? models->table("vehicleWeaponOffsets") : nullptr));
    c->set("vehicleCenterOffsets", scaledPoints(models ? models->table("vehicleCenterOffsets") : nullptr));
    c->set("sideVehicleWeaponOffsets",
           scaledPoints(models ? models->table("sideVehicleWeaponOffsets") : nullptr));

    // Sounds are keys of the audio configuration; bigger enemies explode louder.
    auto deaths = mv::table();
    // One sound serves all player models, the special one included. Enemies are added to the same
    // table afterwards, so a single lookup by model works for both sides.
    for (const char* model : kPlayerModels)
        deaths->set(model, "kSFXPlayerExplode");
    // The size does not simply follow the letter: kEnemyB1 still explodes small, while kEnemyB2 is
    // already medium.
    for (const auto& [model, sound] : Pairs{{"kEnemyA1", "kSFXEnemyExplodeSmall"},
                                            {"kEnemyA2", "kSFXEnemyExplodeSmall"},
                                            {"kEnemyB1", "kSFXEnemyExplodeSmall"},
                                            {"kEnemyB2", "kSFXEnemyExplodeMedium"},
                                            {"kEnemyC1", "kSFXEnemyExplodeMedium"},
                                            {"kEnemyC2", "kSFXEnemyExplodeMedium"},
                                            {"kEnemyD1", "kSFXEnemyExplodeBig"},
                                            {"kEnemyD2", "kSFXEnemyExplodeBig"},
                                            {"kEnemyE1", "kSFXEnemyExplodeBig"},
                                            {"kEnemyE2", "kSFXEnemyExplodeBig"}})
        deaths->set(model, sound);
    c->set("vehicleDeathSounds", deaths);
    // Each enemy has a bullet of its own, and each of these keys is also in the valid bullet set
    // above; keep both in step when one changes.
    c->set("enemyBulletAssets", textsOf({{"kEnemyA1", "kBulletSmallRoundRed"},
                                         {"kEnemyA2", "kBulletMediumRoundRed"},
                                         {"kEnemyB1", "kBulletSmallOvalRed"},
                                         {"kEnemyB2", "kBulletSmallArrowRed"},
                                         {"kEnemyC1", "kBulletBigRoundRed"},
                                         {"kEnemyC2", "kBulletMediumArrowPurple"},
                                         {"kEnemyD1", "kBulletLaserRed"},
                                         {"kEnemyD2", "kBulletMissile"},
                                         {"kEnemyE1", "kBulletGlowingGreen"},
                                         {"kEnemyE2", "kBulletGlowingBlue"}}));
    c->set("enemyShootSounds", textsOf({{"kEnemyA1", "kSFXShootEnemySmall"},
                                        {"kEnemyA2", "kSFXShootEnemySmall"},
                                        {"kEnemyB1", "kSFXShootEnemySmall"},
                                        {"kEnemyB2", "kSFXShootGatling"},
                                        {"kEnemyC1", "kSFXShootEnemyBig"},
                                        {"kEnemyC2", "kSFXShootEnemyBig"},
                                        {"kEnemyD1", "kSFXShootPhaser"},
                                        {"kEnemyD2", "kSFXShootEnemyBig"},
                                        {"kEnemyE1", "kSFXShootPhaser"},
                                        {"kEnemyE2", "kSFXShootPhaser"}}));
    // Every weapon and side weapon gets an explicit false, so a lookup gives a plain answer for
    // each of them.
    auto penetrates = mv::table();
    for (const char* key : kWeapons)
        penetrates->set(key, false);
    for (const char* key : kSideWeapons)
        penetrates->set(key, false);
    // Has to follow the loops: set earlier, it would be turned back to false when the loop reaches
    // kWeaponLaser.
    penetrates->set("kWeaponLaser", true);
    c->set("weaponBulletPenetrates", penetrates);

    c->set("creditMissingImages",
           textsOf({{"kCreditSoftCurrency", "nocoins"}, {"kCreditHardCurrency", "nogems"}}));
    // The file names are joined on directly, with nothing put between path and name.
    const std::string shop(shopContentPath);
    c->set("creditShopDataPath", mv::record({{"kCreditSoftCurrency", shop + "ContentShopSoftCurrencyData"},
                                             {"kCreditHardCurrency", shop + "ContentShopHardCurrencyData"}}));
    // Limits in rising order, starting at 0. The coin list below has finer steps at the low end
    // (10, 25, 50) and stops at 5000, since the two are separate scales.
    c->set("analyticsScoreSegments",
           mv::list({0, 100, 250, 500, 1000, 2500, 5000, 10000, 25000, 50000, 100000}));
    c->set("analyticsEarnedCoinsSegments", mv::list({0, 10, 25, 50, 100, 250, 500, 1000, 2500, 5000}));
    return c;
}

namespace {

// The models are required before the record is built, because the offsets are computed and stored
// at once. An answer that is not a table becomes null, which the builder accepts. The module name
// comes from a literal, so data() is a terminated string.
const platform::RegisterModule registration(kConfigConstantsModule.data(), [](platform::Engine& engine) {
    const mv::TablePtr models =
        engine.modules().require(std::string(kScreenGameModelsModule)).tableOr(nullptr);
    return mv::Value(makeConfigConstants(models));
});

}  // namespace

}  // namespace game
