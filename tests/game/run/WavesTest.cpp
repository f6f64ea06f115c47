// The wave generator and the waves manager: the order of the waves, the difficulty value, the four
// timers and what they spawn.

#include "RunRig.h"
#include "game/run/EnemyController.h"
#include "game/run/Pickup.h"
#include "game/run/PlayField.h"
#include "game/run/WavesIterator.h"
#include "game/run/WavesManager.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace game::run;

// Holds only a name, which together with the index the iterator writes is all that the iterator
// tests read.
mv::TablePtr wave(const std::string& name) {
    return mv::record({{"name", name}});
}
mv::TablePtr alternatives(std::initializer_list<const char*> names) {
    auto list = mv::table();
    for (const char* n : names)
        list->append(wave(n));
    return list;
}

// The names of the first `count` waves, and their indices.
std::vector<std::string> names(WavesIterator& it, int count, std::vector<double>* indices = nullptr) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        // The result is used without a null check, so the progression must hold at least one step;
        // an empty one yields nullptr, as a later test shows.
        const mv::TablePtr w = it.next();
        out.push_back(w->string("name"));
        if (indices) indices->push_back(w->number("index"));
    }
    return out;
}

TEST(WavesIterator, TheFirstPassGoesThroughEveryStepThenTheLastRepeatsWithoutRepeatingAChoice) {
    struct Case {
        const char* what;
        std::vector<mv::Value> steps;
    };
    // Each step before the last can only yield X, so a wave's name alone tells whether the
    // iterator is still on its way to the last step.
    const Case cases[] = {
        {"one step of two", {mv::Value(alternatives({"A", "B"}))}},
        {"a single record, then two", {mv::Value(wave("X")), mv::Value(alternatives({"A", "B"}))}},
        {"a list of one, then three",
         {mv::Value(alternatives({"X"})), mv::Value(alternatives({"A", "B", "C"}))}},
    };
    for (const Case& c : cases) {
        // The choices are random, so eight fixed seeds, each on a fresh rig, try several sequences
        // and stay reproducible; the seed is printed on failure.
        for (std::uint64_t seed = 1; seed <= 8; ++seed) {
            run_rig::RunRig rig;
            rig.engine.random().seed(seed);
            auto progression = mv::table();
            for (const mv::Value& s : c.steps)
                progression->append(s);
            auto it = WavesIterator::create(rig.engine, progression);
            std::vector<double> indices;
            const auto got = names(*it, 30, &indices);
            const std::size_t n = c.steps.size();
            for (std::size_t i = 0; i < got.size(); ++i) {
                // The index is 1-based and stops at the last step. With two steps the 30 waves
                // carry 1, 2, 2, 2 and so on, because min(i + 1, 2) stays at 2 from i = 1 onwards.
                EXPECT_EQ(indices[i], static_cast<double>(std::min(i + 1, n))) << c.what;
                if (i + 1 < n) {
                    EXPECT_EQ(got[i], "X") << c.what;
                }
                // From the last step of the first pass on, never the same alternative twice in a row.
                if (i >= n) {
                    // Both waves compared here come from the last step: with n = 2 the first pair
                    // is waves 1 and 2. Starting at i = n also keeps i - 1 from going below zero
                    // when there is one step.
                    EXPECT_NE(got[i], got[i - 1]) << c.what << " seed " << seed << " wave " << i;
                }
            }
            if (c.steps.size() == 1) {
                // Two alternatives strictly alternate.
                for (std::size_t i = 2; i < got.size(); ++i)
                    EXPECT_EQ(got[i], got[i - 2]) << c.what;
            }
        }
    }
}

TEST(WavesIterator, TheFirstPassForgetsItsChoiceAtEachStepSoConsecutiveStepsMayRepeatAPosition) {
    run_rig::RunRig rig;
    auto progression = mv::table();
    // Forty steps of three make 39 neighbouring pairs. If the draws are even and independent, the
    // chance that no pair repeats is (2/3)^39, about one in seven million, so the test can do
    // without a seed.
    for (int i = 0; i < 40; ++i)
        progression->append(alternatives({"A", "B", "C"}));
    auto it = WavesIterator::create(rig.engine, progression);
    // Asking for exactly as many waves as there are steps stays within the first pass; one more
    // would enter the repeating last step, where repeats are excluded.
    const auto got = names(*it, 40);
    int repeats = 0;
    for (std::size_t i = 1; i < got.size(); ++i)
        repeats += got[i] == got[i - 1];
    EXPECT_GT(repeats, 0);
}

TEST(WavesIterator, AHandedOutWaveIsACopyAndTheDefaultProgressionIsTheTagTables) {
    run_rig::RunRig rig;
    auto progression = mv::list({wave("X")});
    auto it = WavesIterator::create(rig.engine, progression);
    const mv::TablePtr w = it->next();
    EXPECT_NE(w, progression->table(1));
    // The index goes into the handed-out copy. Written into the source record, it would stay in a
    // progression that other iterators may read as well.
    EXPECT_FALSE(progression->table(1)->has("index"));
    EXPECT_EQ(WavesIterator::create(rig.engine, mv::table())->next(), nullptr);
    const mv::TablePtr defaults = WavesIterator::defaultProgression(rig.engine);
    ASSERT_GT(defaults->length(), 2u);
    EXPECT_EQ(WavesIterator::create(rig.engine)->next()->number("duration"),
              defaults->table(1)->number("duration"));
}

// A manager over the rig's layers whose waves come from `steps`.
struct WavesRig : run_rig::RunRig {
    // The order of these members matters: the groups need the engine and layer of the base, and
    // the manager is created from the four groups, so it has to come after them.
    std::shared_ptr<platform::Group> enemies = engine.display().newGroup(layer.get());
    std::shared_ptr<platform::Group> bullets = engine.display().newGroup(layer.get());
    std::shared_ptr<platform::Group> obstacles = engine.display().newGroup(layer.get());
    std::shared_ptr<platform::Group> items = engine.display().newGroup(layer.get());
    std::shared_ptr<WavesManager> manager = WavesManager::create(engine, enemies, bullets, obstacles, items);
    std::vector<double> scrollTimes;
    // The listener captures this and writes to scrollTimes, so it must not outlive the rig; the
    // destructor deregisters it. Argument 1 of the notification is the scroll time.
    mv::TablePtr scrollListener = ingameDefinition(
        "scrollTimeChanged", [this](mv::Args args) { scrollTimes.push_back(mv::arg(args, 1).number()); });

    WavesRig() { mvlibrary::NotificationCentre::defaultCentre(engine)->registerListeners(scrollListener); }
    // Runs while the engine in the base still exists. The manager is stopped first, so its timers
    // are ended before the groups and the listener go away.
    ~WavesRig() {
        manager->gameObject_stop();
        mvlibrary::NotificationCentre::defaultCentre(engine)->deregisterListeners(scrollListener);
    }
    // Replaces the engine's progression of waves.
    void useWaves(std::initializer_list<mv::TablePtr> steps) {
        // The manager was already created when this runs, so the engine's own table is edited in
        // place; a separate table would never reach it. Call this before gameObject_start, which
        // begins the first wave.
        const mv::TablePtr p = WavesIterator::defaultProgression(engine);
        // Clearing from the end down leaves a list without holes at every step, and the length is
        // read once, before it starts to shrink.
        for (std::int64_t i = static_cast<std::int64_t>(p->length()); i >= 1; --i)
            p->set(i, mv::Value());
        for (const auto& s : steps)
            p->append(s);
    }
    void useEnemyTables(std::initializer_list<const char*> suffixes) {
        // Each suffix becomes a table of its own with weight 1, which removes the chance from the
        // draw: with A1, A2, B1 in the list, difficulty 3 can only give B1.
        const mv::TablePtr p = WavesManager::enemyProgressionTable(engine);
        for (std::int64_t i = static_cast<std::int64_t>(p->length()); i >= 1; --i)
            p->set(i, mv::Value());
        for (const char* s : suffixes)
            p->append(mv::record({{s, 1}}));
    }
};

mv::TablePtr range(double lo, double hi) {
    return mv::record({{"min", lo}, {"max", hi}});
}
// A wave that spawns only enemies, every `enemyEvery` ms.
mv::TablePtr enemyWave(double duration, double enemyEvery, double scrollTime = 4000, double increase = 0) {
    // A delay range with equal bounds is a fixed delay. 1e9 ms is more than eleven days, so
    // obstacles and coins never come due in the few seconds a test runs.
    return mv::record({{"duration", duration},
                       {"scrollTime", scrollTime},
                       {"increaseEnemyProgressionBy", increase},
                       {"enemySpawnDelay", range(enemyEvery, enemyEvery)},
                       {"obstacleSpawnDelay", range(1e9, 1e9)},
                       {"coinSpawnDelay", range(1e9, 1e9)},
                       {"obstacleGapSize", range(150, 150)},
                       {"chanceOfStrongEnemy", 0},
                       {"chanceOfItemEnemy", 0}});
}

TEST(WavesManager, EnemiesComeEveryThousandMillisecondsTheFirstAThousandAfterTheWaveBegins) {
    WavesRig rig;
    rig.useWaves({enemyWave(1e9, 1000)});
    rig.manager->gameObject_start();
    // The scroll time has arrived before any frame has run, so the first wave begins inside
    // gameObject_start itself.
    EXPECT_EQ(rig.scrollTimes, std::vector<double>{4000});
    // The frames at which they come: each delay is measured from the last spawn, which the frame loop
    // runs within a frame of its due time.
    std::vector<int> at;
    // 310 frames are about 5167 ms. Five spawns take at most 5 * 61 = 305 frames and a sixth needs
    // at least 360, so the count of five holds despite the one-frame tolerance.
    for (int f = 1; f <= 310; ++f) {
        rig.frames(1);
        if (rig.enemies->numChildren() > at.size()) at.push_back(f);
    }
    ASSERT_EQ(at.size(), 5u);
    // Sixty frames of 1000/60 ms add up to 1000 ms only within rounding, so the spawn may fall in
    // frame 60 or in the one after it.
    EXPECT_TRUE(at[0] == 60 || at[0] == 61) << at[0];
    for (std::size_t i = 1; i < at.size(); ++i)
        EXPECT_TRUE(at[i] - at[i - 1] == 60 || at[i] - at[i - 1] == 61) << at[i] - at[i - 1];
    // Each one is a vehicle of a model of the progression, steered by its controller.
    auto enemy = std::dynamic_pointer_cast<Vehicle>(rig.enemies->child(0));
    ASSERT_TRUE(enemy);
    EXPECT_TRUE(std::dynamic_pointer_cast<EnemyController>(enemy->controller));
    EXPECT_EQ(enemy->config->number("obstacleHp"), 1);
    // The drawn model's asset name is the key into the type table, from which the expected score
    // and hit points are taken instead of being written out here.
    const mv::TablePtr type = WavesManager::enemyTypesTable(rig.engine)->table(enemy->config->get("assets"));
    ASSERT_TRUE(type);
    EXPECT_EQ(enemy->config->number("score"), type->number("score"));
    EXPECT_EQ(enemy->normalHp, type->number("normalHp"));
}

TEST(WavesManager, ANewWaveDropsThePendingDelaysPostsItsScrollTimeAndAddsItsIncrease) {
    WavesRig rig;
    rig.useEnemyTables({"A1", "A2", "B1", "B2", "C1", "C2"});
    // The first wave ends before its enemy would come; the second draws its own delay.
    rig.useWaves({enemyWave(500, 800, 4000, 1), enemyWave(1e9, 1000, 3000, 1)});
    // The second argument is the starting level. The increase of the first wave is added during
    // the start, so the difficulty is 3 + 1 = 4 before any frame runs.
    rig.manager->gameObject_start(mv::Value(), 3);
    EXPECT_EQ(*rig.manager->enemyProgression, 4) << "level 3 and the first wave's 1";
    rig.frames(31);  // 517 ms: the second wave
    EXPECT_EQ(rig.scrollTimes, (std::vector<double>{4000, 3000}));
    EXPECT_EQ(rig.manager->currentWave->number("index"), 2);
    EXPECT_EQ(*rig.manager->enemyProgression, 5);
    rig.frames(30);  // 1017 ms: the first wave's 800 ms would have passed
    EXPECT_EQ(rig.enemies->numChildren(), 0u);
    rig.frames(30);  // 1517 ms
    ASSERT_EQ(rig.enemies->numChildren(), 1u);
    // The second wave began at about 500 ms, so its 1000 ms delay is over by 1517 ms. Difficulty
    // is 5 by then, which selects the fifth table, C1.
    EXPECT_EQ(std::dynamic_pointer_cast<Vehicle>(rig.enemies->child(0))->config->string("assets"),
              "kEnemyC1");
    // The last wave repeats, each repetition adding its increase again.
    rig.manager->beginWave();
    EXPECT_EQ(*rig.manager->enemyProgression, 6);
    rig.manager->beginWave();
    EXPECT_EQ(*rig.manager->enemyProgression, 7);
    // 61 frames are 1017 ms, just over the delay that beginWave started anew. Difficulty 7 exceeds
    // the six tables, so the last one is used.
    rig.frames(61);
    EXPECT_EQ(std::dynamic_pointer_cast<Vehicle>(rig.enemies->child(1))->config->string("assets"), "kEnemyC2")
        << "past the end: the last table";
}

TEST(WavesManager, TheWeightTableFollowsTheDifficultyAndAnyOtherValueTakesTheLast) {
    auto list = mv::list({mv::record({{"A1", 1}}), mv::record({{"B1", 1}}), mv::record({{"C1", 1}})});
    const struct {
        // A difficulty that is not a whole number from 1 to 3 matches no entry: 0, -2 and 1.5 fall
        // back to the last table just as 99 does, and not to the nearest one.
        double difficulty;
        const char* suffix;
    } cases[] = {{1, "A1"}, {2, "B1"}, {3, "C1"}, {4, "C1"}, {99, "C1"}, {0, "C1"}, {-2, "C1"}, {1.5, "C1"}};
    for (const auto& c : cases)
        EXPECT_TRUE(WavesManager::weightsFor(list, c.difficulty)->has(c.suffix)) << c.difficulty;
}

TEST(WavesManager, AWeightedDrawFollowsTheWeightsAndASingleSuffixAlwaysWins) {
    run_rig::RunRig rig;
    auto single = mv::record({{"D2", 3}});
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(WavesManager::drawModel(rig.engine, single), "kEnemyD2");
    // The weights add up to 4, so A2 should win three draws in four, and a weight of 0 must never
    // win.
    auto weights = mv::record({{"A1", 0}, {"A2", 3}, {"B1", 1}});
    int a1 = 0, a2 = 0, b1 = 0;
    for (int i = 0; i < 4000; ++i) {
        const std::string m = WavesManager::drawModel(rig.engine, weights);
        a1 += m == "kEnemyA1";
        a2 += m == "kEnemyA2";
        b1 += m == "kEnemyB1";
    }
    EXPECT_EQ(a1, 0);
    EXPECT_EQ(a2 + b1, 4000);
    // For 4000 draws the standard deviation of the share is about 0.007, so a tolerance of 0.03
    // lies more than four deviations out and a chance failure is very unlikely.
    EXPECT_NEAR(a2 / 4000.0, 0.75, 0.03);
}

TEST(WavesManager, ColumnsLeaveTheirPassageOnTheFarSideOfTheGapAndCoinsComeInSwarms) {
    WavesRig rig;
    // Enemies get the endless delay too, so that only columns and coins spawn in this wave.
    auto w = enemyWave(1e9, 1e9);
    w->set("obstacleSpawnDelay", range(100, 100));
    w->set("coinSpawnDelay", range(250, 250));
    w->set("obstacleGapSize", range(120, 160));
    rig.useWaves({w});
    rig.manager->gameObject_start();
    rig.frames(31);  // 517 ms: five columns, two swarms
    const auto s = rig.screen();
    ASSERT_EQ(rig.obstacles->numChildren(), 5u);
    for (const auto& child : rig.obstacles->children()) {
        auto column = std::dynamic_pointer_cast<Obstacle>(child);
        ASSERT_TRUE(column);
        // The distance is taken from the screen edge the column belongs to. As y grows downwards,
        // a top column subtracts the top edge from its y and a bottom one subtracts its y from the
        // bottom edge, which makes both positive.
        const double gap = column->isTop ? column->y - s.screenTop : s.screenBottom - column->y;
        EXPECT_GE(gap, 120);
        EXPECT_LT(gap, 160);
        EXPECT_TRUE(column->gameObject_isAlive());
        EXPECT_LT(rig.engine.physics().body(column.get())->linearVelocity().x, 0) << "it scrolls";
    }
    const std::size_t coins = rig.items->numChildren();
    // Each swarm is at most the largest number of columns times the largest number of rows; the
    // leading 2 stands for the two swarms due at 250 and 500 ms.
    const double most =
        2 * runConstant(rig.engine, "kCoinColumnsMax") * runConstant(rig.engine, "kCoinRowsMax");
    const double least =
        2 * runConstant(rig.engine, "kCoinColumnsMin") * runConstant(rig.engine, "kCoinRowsMin");
    EXPECT_GE(static_cast<double>(coins), least);
    EXPECT_LE(static_cast<double>(coins), most);
    // The stop ends every timer and forgets the wave.
    rig.manager->gameObject_stop();
    EXPECT_EQ(rig.manager->currentWave, nullptr);
    EXPECT_FALSE(rig.manager->enemyProgression);
    // Thirty frames are 500 ms, time for about five more columns at one per 100 ms if a timer had
    // survived the stop.
    rig.frames(30);
    EXPECT_EQ(rig.obstacles->numChildren(), 5u);
}

TEST(WavesManager, APauseKeepsTheRemainingDelays) {
    WavesRig rig;
    rig.useWaves({enemyWave(1e9, 1000)});
    rig.manager->gameObject_start();
    // Uses up 500 of the 1000 ms, leaving 500 for after the pause.
    rig.frames(30);
    mvlibrary::NotificationCentre::defaultCentre(rig.engine)->notify(kPauseGameObjects);
    // 2000 ms of pause is twice the whole delay, so a timer that kept running would have spawned
    // by now.
    rig.frames(120);
    EXPECT_EQ(rig.enemies->numChildren(), 0u);
    mvlibrary::NotificationCentre::defaultCentre(rig.engine)->notify(kResumeGameObjects);
    // Running time is now 59 frames, or 983 ms, just short of the delay; the two frames below
    // bring it to 1017 ms.
    rig.frames(29);
    EXPECT_EQ(rig.enemies->numChildren(), 0u);
    rig.frames(2);
    EXPECT_EQ(rig.enemies->numChildren(), 1u);
}

}  // namespace
