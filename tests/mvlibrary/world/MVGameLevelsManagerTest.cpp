/*
 * Checks the level and lives managers against a real settings store and the runtime's events. For
 * levels, a manager is built from a list of records, changed through its methods, and then
 * compared with the file that savedOnDisk() reads back, so a change kept only in memory would
 * show. For lives, the fixture listens to the lives event before any manager exists and turns each
 * event into a short string, which lets a test compare a whole sequence, including what creation
 * itself announces.
 */
#include "mvlibrary/world/MVGameLevelsManager.h"

#include "mvlibrary/StoreRig.h"
#include "mvlibrary/world/MVGameLivesManager.h"
#include "platform/core/Events.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using mvlibrary::MVGameLevelsManager;
using mvlibrary::MVGameLivesManager;

namespace {

class LevelsManager : public ::testing::Test {
protected:
    // Three levels, the second locked.
    static mv::TablePtr threeLevels() {
        return mv::list({mv::record({{"name", "forest"}}), mv::record({{"name", "cave"}, {"locked", true}}),
                         mv::record({{"name", "peak"}})});
    }
    // The extra entries are copied in last, so they replace the levels entry if they carry the
    // same key.
    std::shared_ptr<MVGameLevelsManager> make(mv::TablePtr levels = threeLevels(),
                                              mv::TablePtr extra = nullptr) {
        auto options = mv::record({{"levels", levels}});
        if (extra) extra->forEach([&](const mv::Value& k, const mv::Value& v) { options->set(k, v); });
        return MVGameLevelsManager::create(rig.engine, options);
    }
    // Null when the file holds no table; tests that go on to read the result without a check rely
    // on creation having saved the record.
    mv::TablePtr savedOnDisk() {
        const mv::Value doc = rig.onDisk("MVSettingsFile.json");
        return doc.isTable() ? doc.table()->table("MVGameLevelsManager") : nullptr;
    }
    testing_support::StoreRig rig;
};

TEST_F(LevelsManager, CreationSavesTheRecordAtOnce) {
    auto m = make();
    const auto saved = savedOnDisk();
    ASSERT_NE(saved, nullptr);
    EXPECT_DOUBLE_EQ(saved->number("currentLevel"), 1);
    ASSERT_EQ(saved->table("levels")->length(), 3u);
    EXPECT_TRUE(saved->table("levels")->table(2)->boolean("locked"));
    // The fallback is true, so a missing entry would fail: an unlocked level must be saved with an
    // explicit false, although its record has no lock.
    EXPECT_FALSE(saved->table("levels")->table(1)->boolean("locked", true));
}

TEST_F(LevelsManager, NextLevelRefusesALockedLevelUnlessAskedToUnlock) {
    auto m = make();
    // Level 2 is locked, so the move is refused and the current level stays 1. With true the same
    // call unlocks the level, moves to it and saves both changes.
    EXPECT_FALSE(m->goToNextLevel(false));
    EXPECT_DOUBLE_EQ(m->currentLevel(), 1);
    EXPECT_TRUE(m->goToNextLevel(true));
    EXPECT_DOUBLE_EQ(m->currentLevel(), 2);
    const auto saved = savedOnDisk();
    EXPECT_DOUBLE_EQ(saved->number("currentLevel"), 2);
    EXPECT_FALSE(saved->table("levels")->table(2)->boolean("locked", true));
    EXPECT_FALSE(m->getLevel()->boolean("locked", true));
}

TEST_F(LevelsManager, PreviousLevelStopsAtTheFirstAndMovesBackOtherwise) {
    auto m = make();
    EXPECT_FALSE(m->goToPreviousLevel(false));
    // Unlocked first because the step back from 3 lands on level 2 without asking to unlock, and
    // the lock would refuse it.
    m->setLevelLockedByName("cave", false);
    ASSERT_TRUE(m->setLevel("peak"));
    EXPECT_TRUE(m->goToPreviousLevel(false));
    EXPECT_DOUBLE_EQ(m->currentLevel(), 2);
    ASSERT_TRUE(m->setLevel(3));
    EXPECT_FALSE(m->goToNextLevel(true)) << "no level after the last";
}

TEST_F(LevelsManager, SavedStateWinsOverTheLevelRecordsAndSeedsOnlyWhenNothingIsSaved) {
    (void)mvlibrary::MVSettingsFile::of(rig.engine)
        ->write(
            "MVGameLevelsManager",
            mv::Value(mv::record({{"currentLevel", 3},
                                  {"levels", mv::list({mv::record({{"locked", false}, {"stars", 2}})})}})));
    auto levels = mv::list({mv::record({{"locked", true}, {"savedInfos", mv::record({{"stars", 9}})}}),
                            mv::record({{"savedInfos", mv::record({{"stars", 5}})}}), mv::record({})});
    auto m = make(levels);
    EXPECT_DOUBLE_EQ(m->currentLevel(), 3);
    EXPECT_FALSE(levels->table(1)->boolean("locked", true)) << "the saved lock wins";
    // The saved entry's 2 replaces the record's 9; the second level has no saved entry, so its own
    // 5 is kept.
    EXPECT_DOUBLE_EQ(levels->table(1)->table("savedInfos")->number("stars"), 2);
    EXPECT_DOUBLE_EQ(levels->table(2)->table("savedInfos")->number("stars"), 5) << "seeded from the record";
}

TEST_F(LevelsManager, NeighbourIndicesAreWrittenOnlyWhereThereIsANeighbour) {
    auto m = make();
    const auto first = m->getLevelForIndex(1);
    EXPECT_DOUBLE_EQ(first->number("index"), 1);
    EXPECT_FALSE(first->has("previousIndex"));
    EXPECT_DOUBLE_EQ(first->number("nextIndex"), 2);
    const auto last = m->getLevelForName("peak");
    EXPECT_DOUBLE_EQ(last->number("previousIndex"), 2);
    EXPECT_FALSE(last->has("nextIndex"));
    // With three levels, index 4 is one past the end; lookups by number and by name both answer
    // null where nothing matches.
    EXPECT_EQ(m->getLevelForIndex(4), nullptr);
    EXPECT_EQ(m->getLevelForName("moon"), nullptr);
}

TEST_F(LevelsManager, SetLevelOfAnUnknownNameStopsAndSavesNothing) {
    auto m = make();
    try {
        (void)m->setLevel("moon");
        FAIL() << "an unknown name stops";
    } catch (const mv::Error& e) {
        // An unknown name yields no number, which is why the message complains of nil and not of
        // the name. The error comes before the current level changes, so memory and disk both stay
        // at 1.
        EXPECT_STREQ(e.what(), "ERROR : MVGameLevelsManager : setLevel - number expected got nil instead.");
    }
    EXPECT_DOUBLE_EQ(m->currentLevel(), 1);
    EXPECT_DOUBLE_EQ(savedOnDisk()->number("currentLevel"), 1);
}

TEST_F(LevelsManager, SetLevelTakesANumberOutsideTheListUncheckedAndSavesIt) {
    // Past the end, zero, negative and fractional. The managers share one store, so each starts
    // from the number the last one saved and must overwrite it.
    for (const double n : {7.0, 0.0, -2.0, 1.5}) {
        auto m = make();
        EXPECT_TRUE(m->setLevel(n)) << n;
        EXPECT_DOUBLE_EQ(m->currentLevel(), n);
        EXPECT_DOUBLE_EQ(savedOnDisk()->number("currentLevel"), n) << n;
        EXPECT_EQ(m->getLevel(), nullptr) << "no level bears " << n;
    }
    // From outside the list the neighbours are found by number as always.
    auto m = make();
    ASSERT_TRUE(m->setLevel(7));
    EXPECT_FALSE(m->goToPreviousLevel(true)) << "6 is no level either";
    // The next level is 0 + 1 = 1, which exists and is unlocked, so the move succeeds from outside
    // the list.
    ASSERT_TRUE(m->setLevel(0));
    EXPECT_TRUE(m->goToNextLevel(false));
    EXPECT_DOUBLE_EQ(m->currentLevel(), 1);
}

class LivesManager : public ::testing::Test {
protected:
    LivesManager() {
        rig.engine.runtime().addEventListener(
            "lives", mv::Value([this](mv::Args a) -> mv::Value {
                const auto e = mv::arg(a, 0).table();
                std::string s = e->string("phase");
                // The sign appears only when the event says which way the count went: a loss to 0
                // reads changed-0, while an ended event without that entry reads ended0.
                if (e->has("increased")) s += e->boolean("increased") ? "+" : "-";
                s += std::to_string(static_cast<int>(e->number("lives")));
                // Compares the event with its own target, so it holds for each manager the cases
                // build.
                EXPECT_DOUBLE_EQ(e->number("initialLives"),
                                 e->get("target").as<MVGameLivesManager>()->initialLives);
                events.push_back(s);
                return {};
            }));
    }
    testing_support::StoreRig rig;
    std::vector<std::string> events;
};

TEST_F(LivesManager, ChangesAndTheMinimumAreAnnounced) {
    struct Case {
        mv::TablePtr options;
        std::function<void(MVGameLivesManager&)> act;
        std::vector<std::string> expected;
    };
    // In the first case, 1 - 1 = 0 announces the change and then the end, and a further decrease
    // announces only the end again. In the second, 2 + 5 = 7 is cut to the maximum of 3 and gives
    // one event. A reset that changes nothing is silent unless the count is 0. In the last,
    // creation cuts 9 to 4 and announces that as a loss.
    const Case cases[] = {
        {mv::record({{"lives", 1}}),
         [](MVGameLivesManager& m) {
             m.decreaseLives();
             m.decreaseLives();
         },
         {"changed-0", "ended0", "ended0"}},
        {mv::record({{"lives", 2}, {"maxLives", 3}}),
         [](MVGameLivesManager& m) { m.increaseLives(5); },
         {"changed+3"}},
        {mv::record({{"lives", 2}}), [](MVGameLivesManager& m) { m.resetLives(); }, {}},
        {mv::record({{"lives", 0}}), [](MVGameLivesManager& m) { m.resetLives(); }, {"ended0", "ended0"}},
        {mv::record({{"lives", 9}, {"maxLives", 4}}), [](MVGameLivesManager&) {}, {"changed-4"}},
    };
    for (const auto& c : cases) {
        // Cleared before creation and not after it, because the last case expects an event from
        // creation alone.
        events.clear();
        auto m = MVGameLivesManager::create(rig.engine, c.options);
        c.act(*m);
        EXPECT_EQ(events, c.expected);
    }
}

TEST_F(LivesManager, LoadingTheModuleSetsTheEventConstants) {
    (void)rig.engine.modules().require("mvlibrary.MVGameLivesManager");
    EXPECT_EQ(rig.engine.globals().string("kLivesEvent"), "lives");
    EXPECT_EQ(rig.engine.globals().string("kLivesEventPhaseChanged"), "changed");
    EXPECT_EQ(rig.engine.globals().string("kLivesEventPhaseEnded"), "ended");
}

}  // namespace
