/*
 * Checks how gained experience turns into levels, events and a saved record. Each manager is built
 * from an engine, the shared settings and a progression; it keeps its record in the settings under
 * the progression's key, so a later manager with that key carries on from it. The rig listens to
 * the level events and reads the record back from the settings file, which shows that gains are
 * written without a separate save.
 */
#include "mvlibrary/economy/MVPlayerLevelManager.h"

#include "mvlibrary/StoreRig.h"
#include "platform/core/Events.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using mvlibrary::MVPlayerLevelManager;

namespace {

// A tabled progression like the game's: spans 0, 300, 3000, 4000 for levels 1 to 4, then 1000 more each
// level.
mv::TablePtr config() {
    // Each entry is the experience needed to come from the level before: 300 leads from level 1 to
    // 2, and 3000 more to 3. After the last entry, 4000, the spans go on with 5000 and 6000.
    return mv::record(
        {{"key", "kLevels"},
         {"minLevel", 1},
         {"initialExperienceToLevelUp", 300},
         {"experienceProgression",
          mv::record({{"type", std::string(mvlibrary::kTabledProgression)},
                      {"params", mv::record({{"progressionTable", mv::list({0, 300, 3000, 4000})},
                                             {"extendBy", 1000}})}})}});
}

// Kept apart from the fixture so that the table of gains can build a fresh one for each row.
struct LevelRig {
    testing_support::StoreRig rig;
    mvlibrary::MVSettingsFilePtr settings = mvlibrary::MVSettingsFile::of(rig.engine);
    std::vector<mv::TablePtr> events;
    LevelRig() {
        // The listener holds this, so a LevelRig has to stay where it was built.
        rig.engine.runtime().addEventListener("playerLevel", mv::Value([this](mv::Args a) -> mv::Value {
                                                  events.push_back(mv::arg(a, 0).table());
                                                  return {};
                                              }));
    }
    std::shared_ptr<MVPlayerLevelManager> make() {
        return std::make_shared<MVPlayerLevelManager>(rig.engine, settings, config());
    }
    // Reads the file, not the settings in memory, and gives null while there is no document.
    mv::TablePtr saved() const {
        const mv::Value doc = rig.onDisk("MVSettingsFile.json");
        return doc.isTable() ? doc.table()->table("kLevels") : nullptr;
    }
};

struct Levels : ::testing::Test, LevelRig {};

TEST_F(Levels, AFirstConstructionWritesTheNewRecordAndALaterOneKeepsIt) {
    const auto first = make();
    ASSERT_NE(saved(), nullptr);
    EXPECT_EQ(saved()->number("currentLevel"), 1);
    EXPECT_EQ(saved()->number("experienceDeltaToLevelUp"), 300);
    first->increaseExperience(100);
    const auto second = make();
    // The same table, not an equal copy: both managers see a gain made through either.
    EXPECT_EQ(second->savedInfo(), first->savedInfo()) << "one record for one key";
    EXPECT_EQ(second->getCurrentExperience(), 100);
}

TEST_F(Levels, GainsAsATable) {
    struct Case {
        double gain;
        int level;
        double experience, delta, deltaToLevelUp;
        int levelUps;
        double increased;
    } cases[] = {
        {0, 1, 0, 0, 300, 0, 0},               // a gain of 0 is still processed
        {200, 1, 200, 200, 300, 0, 200},       // within the level
        {300, 2, 300, 0, 3000, 1, 0},          // exactly on a threshold
        {500, 2, 500, 200, 3000, 1, 200},      // past one threshold
        {3400, 3, 3400, 100, 4000, 2, 100},    // past two
        {7400, 4, 7400, 100, 5000, 3, 100},    // into the first level past the table
        {12400, 5, 12400, 100, 6000, 4, 100},  // its span grew by 1000
    };
    // Added up, the levels start at 300, 3300, 7300 and 12300. A gain of 12400 thus ends at level
    // 5 with 100 left over and 6000 to go.
    for (const Case& c : cases) {
        LevelRig fresh;
        const auto m = fresh.make();
        m->increaseExperience(c.gain);
        SCOPED_TRACE(c.gain);
        EXPECT_EQ(m->getLevel(), c.level);
        EXPECT_EQ(m->getCurrentExperience(), c.experience);
        EXPECT_EQ(m->getExperienceDelta(), c.delta);
        EXPECT_EQ(m->getExperienceDeltaToLevelUp(), c.deltaToLevelUp);
        // One event for each level gained, then a single one for the experience, even when the
        // gain is 0.
        ASSERT_EQ(fresh.events.size(), static_cast<std::size_t>(c.levelUps + 1));
        for (int i = 0; i < c.levelUps; ++i)
            EXPECT_EQ(fresh.events[i]->string("phase"), "levelIncrease");
        EXPECT_EQ(fresh.events.back()->string("phase"), "experienceIncrease");
        // The last event carries what counts towards the current level, not the whole gain: 500
        // crosses 300 and reports 200.
        EXPECT_EQ(fresh.events.back()->number("increasedExperience"), c.increased);
        EXPECT_EQ(fresh.saved()->number("currentExperience"), c.experience) << "written at once";
    }
}

TEST_F(Levels, OutOfRangeLevelsAndNegativeGainsAreIgnored) {
    const auto m = make();
    // The lowest level is 1, so 0 is dropped without an event. Level 7 lies past the table but is
    // allowed, as no highest level is set.
    m->setLevel(0);
    EXPECT_EQ(m->getLevel(), 1);
    m->increaseExperience(-5);
    EXPECT_EQ(m->getCurrentExperience(), 0);
    EXPECT_TRUE(events.empty());
    m->setLevel(7);
    EXPECT_EQ(m->getLevel(), 7);
}

TEST_F(Levels, TheRecordStaysPlainDataSoTheSettingsCanStillBeSaved) {
    // 9000 passes the end of the table, so the extended span has been worked out before the record
    // is encoded again.
    make()->increaseExperience(9000);
    EXPECT_TRUE(settings->write("other", 1)) << "a settings save after a manager was built";
    EXPECT_EQ(saved()->table("experienceProgression")->table("params")->number("extendBy"), 1000);
}

TEST_F(Levels, AFiniteHighestLevelKeepsTheGainInTheLastLevel) {
    const auto c = config();
    c->set("maxLevel", 2);
    const auto m = std::make_shared<MVPlayerLevelManager>(rig.engine, settings, c);
    // Without the cap, 10000 would pass 7300 and reach level 4. The level stops at 2, but the
    // total is kept whole.
    m->increaseExperience(10000);
    EXPECT_EQ(m->getLevel(), 2);
    EXPECT_TRUE(m->isMaxed());
    EXPECT_EQ(m->getCurrentExperience(), 10000);
}

}  // namespace
