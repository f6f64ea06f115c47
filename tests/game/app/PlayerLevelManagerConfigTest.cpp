/*
 * Checks the game's level table through MVPlayerLevelManager: the experience each level spans, the
 * growth past the table's end, and the carry-over after a gain. The fixture loads the
 * configuration and builds a manager on the engine's settings file, in a temporary directory.
 */
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/economy/MVPlayerLevelManager.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

struct GameLevels : ::testing::Test {
    testing_support::TempDir documents;
    // Needs documents declared before it, as its path is read here.
    platform::Engine engine{platform::EngineOptions{.documentsDir = documents.path()}};
    std::shared_ptr<mvlibrary::MVPlayerLevelManager> make() {
        const mv::TablePtr config =
            mvlibrary::require(engine, "Configs.PlayerLevelManagerConfig").tableOr(nullptr);
        EXPECT_NE(config, nullptr);
        return std::make_shared<mvlibrary::MVPlayerLevelManager>(
            engine, mvlibrary::MVSettingsFile::of(engine), config);
    }
};

TEST_F(GameLevels, TheGamesTableGivesItsSpansAndGrowsBy5000PastLevel21) {
    const auto m = make();
    const mv::TablePtr cache = m->savedInfo()->table("experienceForLevel");
    EXPECT_EQ(cache->get("1"), mv::Value(0));
    EXPECT_EQ(cache->get("2"), mv::Value(300));
    struct Case {
        int level;
        double span;
    } cases[] = {{3, 3000}, {9, 10000}, {21, 50000}, {22, 55000}, {23, 60000}};
    for (const Case& c : cases) {
        // The span is the difference between two thresholds, taken from the level below. Past 21
        // it grows by 5000: 50000, 55000, 60000.
        m->setLevel(c.level - 1);
        EXPECT_EQ(*m->getExperienceForLevel(c.level, c.level - 1) - *m->getExperienceForLevel(c.level - 1),
                  c.span)
            << c.level;
    }
}

TEST_F(GameLevels, FiveHundredFromLevelOneIsLevelTwoWithTwoHundredOfThreeThousand) {
    const auto m = make();
    // Level 2 costs 300, so 200 remain towards the next 3000.
    m->increaseExperience(500);
    EXPECT_EQ(m->getLevel(), 2);
    EXPECT_EQ(m->getExperienceDelta(), 200);
    EXPECT_EQ(m->getExperienceDeltaToLevelUp(), 3000);
    EXPECT_TRUE(mvlibrary::MVSettingsFile::of(engine)->save()) << "the record encodes as JSON";
}

}  // namespace
