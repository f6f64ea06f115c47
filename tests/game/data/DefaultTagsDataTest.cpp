// The six shipped tag documents: every table and key the game looks up has a default of the right
// form, and the item tables keep the catalogue's rules (prices, free starters, lines of choppers).

#include "game/data/ConfigConstants.h"
#include "mvlibrary/core/MVTableProxy.h"
#include "mvlibrary/services/MVTagsManager.h"
#include "platform/app/Engine.h"
#include "platform/io/Files.h"
#include "support/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

using mv::TablePtr;

// The order of the members matters: they are initialised from top to bottom, and tags comes last
// because make() uses the folder and passes on callbacks that append to hits and printed. The
// engine has to precede constants, which is loaded through it.
class DefaultTags : public ::testing::Test {
protected:
    testing_support::TempDir documents;
    std::vector<std::string> hits, printed;
    platform::Engine engine;
    TablePtr constants = engine.require(std::string(game::kConfigConstantsModule)).table();
    std::shared_ptr<mvlibrary::MVTagsManager> tags = make();

    // The tag store gets no native container, so the tables can only come from the shipped
    // resources. Lines from the file store and from the tag store both land in printed, while the
    // manager's reports about lookups go to hits; tests that expect clean data check that these
    // stay empty.
    std::shared_ptr<mvlibrary::MVTagsManager> make() {
        auto files = std::make_shared<mvlibrary::MVTableToFile>(
            platform::Folders(
                platform::FolderOptions{.resourceDir = ZAVRU_RESOURCE_DIR, .documentsDir = documents.path()}),
            [this](const std::string& line) { printed.push_back(line); });
        auto gtm = std::make_shared<mvlibrary::MVGTM>(nullptr, mvlibrary::StoreFlags{},
                                                      mvlibrary::MVTagsManagerConfig{},
                                                      [this](const std::string& l) { printed.push_back(l); });
        return std::make_shared<mvlibrary::MVTagsManager>(
            gtm, mvlibrary::MVTagsManagerConfig{}, mvlibrary::MVTagsManager::resourceReader(files),
            [this](const std::string& h) { hits.push_back(h); });
    }
    // A plain copy of a view, walked with its own iteration.
    TablePtr table(const std::string& key) {
        // The copy lets the tests use has(), length() and forEach() on an ordinary table. Only the
        // top level is rebuilt; nested values are stored just as the walk hands them over.
        const TablePtr view = tags->getTable(key);
        auto copy = mv::table();
        mvlibrary::proxy::pairs(*view, [&](const mv::Value& k, const mv::Value& v) { copy->set(k, v); });
        return copy;
    }
    // "default" is refused even if the list of valid assets holds it, so an item cannot name the
    // fallback as its model. The string check comes first because string() is then called on
    // strings only.
    bool isPlayerModel(const mv::Value& key) const {
        return key.isString() && key.string() != "default" &&
               constants->table("playerValidAssets")->get(key) == mv::Value(true);
    }
};

// n is compared only once the conversion has succeeded, so a value that is no integer fails
// whatever n holds. 1 and 7 pass, 0 and -3 do not.
bool isWholeFromOne(const mv::Value& v) {
    std::int64_t n = 0;
    return v.integer(n) && n >= 1;
}

// Walks the index of items and derives two table names from each key: "kVehicleRed" leads to
// "kVehicleRedUnlockable" and "kVehicleRedUpgradable". An ASSERT inside the callback leaves only
// the current item, so one broken item does not hide the state of the others.
TEST_F(DefaultTags, EveryItemHasBothTablesWithAWholeLevelAndListsAsLongAsItsPrices) {
    const TablePtr index = constants->table("googleTagsManagerItemsIndex");
    index->forEach([&](const mv::Value& item, const mv::Value& type) {
        SCOPED_TRACE(item.toString());
        const TablePtr unlock = table(item.string() + "Unlockable");
        const TablePtr upgrade = table(item.string() + "Upgradable");
        EXPECT_TRUE(isWholeFromOne(unlock->get("expLevel")));
        // An absent price is how an item is free, so a price that is present must be above zero;
        // writing 0 for a free item fails here.
        if (unlock->has("price")) {
            EXPECT_GT(unlock->number("price"), 0);
        }
        const TablePtr prices = upgrade->table("price");
        ASSERT_TRUE(prices);
        ASSERT_GE(prices->length(), 1u);
        EXPECT_EQ(prices->number(1), 0);  // level 1 is where every item starts
        // Each member is a list with one entry per level, and the price list sets how many levels
        // there are. With four prices, a stat of three entries would leave level 4 without a
        // value. The price list passes through this loop as well and trivially matches itself.
        upgrade->forEach([&](const mv::Value& member, const mv::Value& list) {
            ASSERT_TRUE(list.isTable()) << member.toString();
            EXPECT_EQ(list.table()->length(), prices->length()) << member.toString();
        });
        if (type == mv::Value("vehicle")) {
            for (const char* stat : {"normalHp", "obstacleHp", "magnetRadius", "assets"})
                EXPECT_TRUE(upgrade->table(stat)) << stat;
            // The loop above reports missing assets but goes on, so the list is tested again
            // before it is walked.
            if (const TablePtr assets = upgrade->table("assets")) {
                for (const mv::Value& model : assets->items())
                    EXPECT_TRUE(isPlayerModel(model)) << model.toString();
            }
        } else {
            // Everything that is not a vehicle is held to the weapon rules, side weapons included.
            // These are ASSERTs because the bullet list is walked right below.
            for (const char* stat : {"damage", "shootDelay", "bullet"})
                ASSERT_TRUE(upgrade->table(stat)) << stat;
            EXPECT_FALSE(upgrade->has("assets"));  // weapons are drawn by their own key
            for (const mv::Value& bullet : upgrade->table("bullet")->items())
                EXPECT_EQ(constants->table("bulletValidAssets")->get(bullet), mv::Value(true))
                    << bullet.toString();
        }
    });
    // Checked after all the lookups: a table or key that the manager had to report would show up
    // here even if the value it gave back looked right.
    EXPECT_TRUE(hits.empty());
}

TEST_F(DefaultTags, TheStartersAreFreeAtLevelOneAndEverythingElseHasAPrice) {
    const TablePtr index = constants->table("googleTagsManagerItemsIndex");
    index->forEach([&](const mv::Value& item, const mv::Value&) {
        const TablePtr unlock = table(item.string() + "Unlockable");
        const bool starter = item == mv::Value("kVehicleRed") || item == mv::Value("kWeaponMachineGun");
        // The two sides must agree in both directions: a starter with a price fails, and so does
        // any other item without one.
        EXPECT_EQ(unlock->has("price"), !starter) << item.toString();
        if (starter) {
            EXPECT_EQ(unlock->number("expLevel"), 1) << item.toString();
        }
    });
    // the daily reward's chopper: one model, and a price although no screen sells it
    const TablePtr flappy = table("kVehicleFlappyUpgradable");
    EXPECT_EQ(flappy->table("assets")->length(), 1u);
    EXPECT_EQ(flappy->table("assets")->get(1), mv::Value("kPlayerSpecial"));
    EXPECT_TRUE(table("kVehicleFlappyUnlockable")->has("price"));
}

TEST_F(DefaultTags, TheSingleOrbitComesFirstOfTheSideWeapons) {
    // The comparison is strict, so another side weapon that opens at the same level as this one
    // fails as well. The item itself is skipped in the loop, since its level cannot be below
    // itself.
    const double orbitoid = table("kSideWeaponOrbitoidUnlockable")->number("expLevel");
    constants->table("googleTagsManagerItemsIndex")
        ->forEach([&](const mv::Value& item, const mv::Value& type) {
            if (type != mv::Value("sideweapon") || item == mv::Value("kSideWeaponOrbitoid")) return;
            EXPECT_LT(orbitoid, table(item.string() + "Unlockable")->number("expLevel")) << item.toString();
        });
}

TEST_F(DefaultTags, TheFourChopperLinesHaveTheirModelsAndTheirStrengths) {
    struct Line {
        const char* item;
        char model;
    } lines[] = {
        {"kVehicleRed", 'A'}, {"kVehicleYellow", 'B'}, {"kVehicleGreen", 'C'}, {"kVehicleDark", 'D'}};
    // The starting values give way to the first real one: the largest double for a minimum, zero
    // for a maximum of radii. Both are gathered over all lines and levels and compared only after
    // the loops.
    double lowestCoinLine = std::numeric_limits<double>::max(), highestOtherLine = 0;
    for (const Line& line : lines) {
        SCOPED_TRACE(line.item);
        const TablePtr upgrade = table(std::string(line.item) + "Upgradable");
        const TablePtr assets = upgrade->table("assets");
        // Stops the whole test, since the loop below reads levels 1 to 4 from each list.
        ASSERT_EQ(assets->length(), 4u);
        for (int level = 1; level <= 4; ++level) {
            // The model name is the letter of the line followed by the level, so "kVehicleYellow"
            // at level 3 must be drawn as "kPlayerB3".
            EXPECT_EQ(assets->get(level),
                      mv::Value(std::string("kPlayer") + line.model + std::to_string(level)));
            // the green line endures one collision, the others none
            EXPECT_EQ(upgrade->table("obstacleHp")->number(level), line.model == 'C' ? 2 : 1);
            const double magnet = upgrade->table("magnetRadius")->number(level);
            if (line.model == 'B')
                lowestCoinLine = std::min(lowestCoinLine, magnet);
            else
                highestOtherLine = std::max(highestOtherLine, magnet);
        }
    }
    // The weakest level of line B is set against the strongest level of the other three, so even a
    // fully upgraded chopper of another line attracts from less far than a new one of this line.
    EXPECT_GT(lowestCoinLine, highestOtherLine);  // the coin-attracting line
}

// Reads the eight tables as one set of names. A constant may move from one table to another
// without failing here, but a missing, an additional or a repeated one does fail.
TEST_F(DefaultTags, TheRunsConstantsStandOnceInTheEightTables) {
    const std::set<std::string> expected = {"kPlayerStartXScreenWidthFactor",
                                            "kScorePerDeciSecond",
                                            "kScoreBonusPerPlayerLevel",
                                            "kCoinsFromScoreBonus",
                                            "kExpPerScore",
                                            "kBgBackScrollFactor",
                                            "kBgFrontScrollFactor",
                                            "kPlayerUpGravity",
                                            "kPlayerUpDamping",
                                            "kPlayerDownGravity",
                                            "kPlayerDownDamping",
                                            "kPlayerFlappyVelocityUp",
                                            "kPlayerInvulnerabilityTime",
                                            "kMagnetSpecialTime",
                                            "kScoreMultiplierSpecialTime",
                                            "kPickupRepairFactor",
                                            "kPickupMagnetSpecialRadius",
                                            "kEnemyDamping",
                                            "kEnemyDistanceFromLeft",
                                            "kEnemyDistanceExtra",
                                            "kEnemyTimeToShoot",
                                            "kEnemyTimeOnScreen",
                                            "kEnemyInvulnerabilityTime",
                                            "kGemSpawnChance",
                                            "kCoinColumnsMin",
                                            "kCoinColumnsMax",
                                            "kCoinRowsMin",
                                            "kCoinRowsMax"};
    // A multiset keeps repeats, which a set would swallow. If "kGemSpawnChance" stood in both
    // "gem" and "coin", the names would still equal the expected set, but the count would be one
    // too high.
    std::multiset<std::string> found;
    for (const char* name : {"score", "scroll", "player", "enemy", "pickup", "coin", "gem", "powerup"})
        table(name)->forEach([&](const mv::Value& key, const mv::Value& value) {
            EXPECT_TRUE(value.isNumber()) << key.toString();
            found.insert(key.string());
        });
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), expected);
    EXPECT_EQ(found.size(), expected.size());  // no key in two tables
    // the chopper climbs while held and falls when released
    const TablePtr player = table("player");
    EXPECT_LT(player->number("kPlayerUpGravity"), 0);
    EXPECT_GT(player->number("kPlayerDownGravity"), 0);
    // the chopper flies in the left half, where the walls are
    EXPECT_GT(player->number("kPlayerStartXScreenWidthFactor"), 0);
    EXPECT_LT(player->number("kPlayerStartXScreenWidthFactor"), 0.5);
    // Equal bounds are allowed here and for the rows: they stand for a fixed size. A minimum above
    // its maximum would leave no size to choose.
    EXPECT_LE(table("coin")->number("kCoinColumnsMin"), table("coin")->number("kCoinColumnsMax"));
    EXPECT_LE(table("coin")->number("kCoinRowsMin"), table("coin")->number("kCoinRowsMax"));
}

// Checks one wave record. The caller passes null for an entry that is no table, so the first
// ASSERT also catches a wrong form; it leaves only this helper, and the waves after it are still
// checked.
void expectWave(const TablePtr& wave) {
    ASSERT_TRUE(wave);
    for (const char* key :
         {"duration", "scrollTime", "increaseEnemyProgressionBy", "chanceOfStrongEnemy", "chanceOfItemEnemy"})
        EXPECT_TRUE(wave->get(key).isNumber()) << key;
    EXPECT_GT(wave->number("duration"), 0);
    EXPECT_GT(wave->number("scrollTime"), 0);
    // Each range needs a minimum above zero, so no delay or gap can shrink to nothing. The minimum
    // may equal the maximum, which gives a constant value; 2 to 1 would fail.
    for (const char* key : {"enemySpawnDelay", "obstacleSpawnDelay", "coinSpawnDelay", "obstacleGapSize"}) {
        const TablePtr range = wave->table(key);
        ASSERT_TRUE(range) << key;
        EXPECT_GT(range->number("min"), 0) << key;
        EXPECT_LE(range->number("min"), range->number("max")) << key;
    }
}

TEST_F(DefaultTags, WavesEnemiesAndRewardsHaveTheirForms) {
    const TablePtr steps = table("waves")->table("progression");
    ASSERT_TRUE(steps);
    ASSERT_GE(steps->length(), 1u);
    for (const mv::Value& step : steps->items()) {
        const TablePtr s = step.table();
        // A step is either one wave with named keys or a list of alternative waves. Named keys do
        // not count towards length(), so zero means a single wave. An empty table takes this
        // branch too and fails there for its missing keys.
        if (s->length() == 0)
            expectWave(s);
        else
            for (const mv::Value& alternative : s->items())
                expectWave(alternative.tableOr(nullptr));
    }

    const TablePtr types = table("enemyTypes");
    // every type is an enemy model: an unknown one would be drawn and shaped as another
    types->forEach([&](const mv::Value& key, const mv::Value&) {
        EXPECT_EQ(constants->table("enemyValidAssets")->get(key), mv::Value(true)) << key.toString();
        // Stated separately, because the check above would let "default" through if the valid
        // assets listed it.
        EXPECT_NE(key, mv::Value("default"));
    });
    // Each row maps the end of an enemy's name to its weight: a key "X" needs a type "kEnemyX"
    // with all its numbers. Thus a weight can never pick an enemy that has no description.
    const TablePtr weights = table("enemyProgression")->table("progression");
    ASSERT_TRUE(weights);
    ASSERT_GE(weights->length(), 1u);
    for (const mv::Value& w : weights->items()) {
        double sum = 0;
        w.table()->forEach([&](const mv::Value& suffix, const mv::Value& weight) {
            const TablePtr type = types->table("kEnemy" + suffix.string());
            ASSERT_TRUE(type) << suffix.toString();
            for (const char* key : {"normalHp", "coinsOnDeath", "score", "bulletDamage"})
                EXPECT_TRUE(type->get(key).isNumber()) << suffix.toString() << " " << key;
            // A single weight may be zero, which leaves that enemy out of the row, but the sum
            // must be positive or there would be nothing to pick. Weights 0 and 3 pass, 0 and 0 do
            // not. A type that is missing ends its callback early and adds nothing to the sum.
            EXPECT_GE(weight.number(), 0);
            sum += weight.number();
        });
        EXPECT_GT(sum, 0);
    }

    // A row may name the two currencies and nothing else, as an unknown name would be a reward
    // that no balance shows. An amount of zero is allowed, a negative one would take credits away.
    const TablePtr rows = table("playerLevelCreditRewards")->table("progression");
    ASSERT_TRUE(rows);
    ASSERT_GE(rows->length(), 1u);
    for (const mv::Value& row : rows->items())
        row.table()->forEach([](const mv::Value& credit, const mv::Value& amount) {
            EXPECT_TRUE(credit == mv::Value("kCreditSoftCurrency") ||
                        credit == mv::Value("kCreditHardCurrency"))
                << credit.toString();
            EXPECT_GE(amount.number(), 0);
        });
    EXPECT_TRUE(hits.empty());
    // every document was read and decoded: the store said nothing beyond the missing native module
    EXPECT_EQ(printed, std::vector<std::string>{mvlibrary::MVGTM::kMissingLine});
}

}  // namespace
