// The run's shipped tuning is fair: every passage lets the tallest chopper through with room, two
// columns never come closer than the chopper can climb from one passage to the farthest other (from
// standing still, with time to spare), enemies keep their distance from the chopper's column, and
// later waves never ask for less.

#include "RunRig.h"
#include "game/data/ConfigConstants.h"
#include "game/run/PlayField.h"
#include "game/run/ScreenGameConstants.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/core/MVTableProxy.h"
#include "mvlibrary/services/MVTagsManager.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace game::run;

// The shipped progression, step by step; each step holds its alternatives (one for a plain wave).
std::vector<std::vector<mv::TablePtr>> allSteps(platform::Engine& engine) {
    const mv::TablePtr view = runTagsManager(engine)->getTable("waves");
    mv::Value progression;
    mvlibrary::proxy::pairs(*view, [&](const mv::Value& key, const mv::Value& value) {
        if (key == mv::Value("progression")) progression = value;
    });
    std::vector<std::vector<mv::TablePtr>> steps;
    if (!progression.isTable()) return steps;
    const mv::TablePtr list = mvlibrary::table::copy(progression.table());
    for (std::size_t i = 1; i <= list->length(); ++i) {
        const mv::TablePtr step = list->get(static_cast<std::int64_t>(i)).table();
        std::vector<mv::TablePtr> alternatives;
        if (step->has("duration"))
            alternatives.push_back(step);
        else
            for (std::size_t j = 1; j <= step->length(); ++j)
                alternatives.push_back(step->get(static_cast<std::int64_t>(j)).table());
        steps.push_back(alternatives);
    }
    return steps;
}

double rangeLow(const mv::TablePtr& wave, const char* field) {
    return wave->table(field)->number("min");
}

struct RunTuning : ::testing::Test {
    run_rig::RunRig rig;
    std::vector<std::vector<mv::TablePtr>> steps = allSteps(rig.engine);
    std::vector<mv::TablePtr> waves = [this] {
        std::vector<mv::TablePtr> all;
        for (const auto& step : steps)
            all.insert(all.end(), step.begin(), step.end());
        return all;
    }();

    // The tallest of the player's chopper models as the run scales them.
    double tallestChopper() {
        double tallest = 0;
        const mv::TablePtr valid = mvlibrary::require(rig.engine, std::string(game::kConfigConstantsModule))
                                       .table()
                                       ->table("playerValidAssets");
        valid->forEach([&](const mv::Value& key, const mv::Value& on) {
            if (!key.isString() || key.string() == "default" || on != mv::Value(true)) return;
            auto v = rig.vehicle(mv::record({{"assets", key}}), VehicleSide::Player);
            tallest = std::max(tallest, v->contentHeight());
            v->removeSelf();
        });
        return tallest;
    }
};

TEST_F(RunTuning, EveryPassageIsAtLeastHalfAgainAsTallAsTheTallestChopper) {
    ASSERT_GE(waves.size(), 5u);
    const double tallest = tallestChopper();
    ASSERT_GT(tallest, 20) << "the models were measured";
    for (std::size_t i = 0; i < waves.size(); ++i)
        EXPECT_GE(rangeLow(waves[i], "obstacleGapSize"), 1.5 * tallest) << "wave " << i;
}

// The seconds the chopper takes to move `distance` from standing still, where its speed approaches
// the terminal speed `terminal` as 1 - e^(-damping t) (gravity against linear damping).
double travelTime(double distance, double terminal, double damping) {
    double t = 0, covered = 0;
    constexpr double dt = 1.0 / 600;
    while (covered < distance && t < 60) {
        covered += terminal * (1 - std::exp(-damping * t)) * dt;
        t += dt;
    }
    return t;
}

TEST(RunTuningTravel, TheTravelTimeFollowsTheDampedApproach) {
    // Far from the start the chopper moves at its terminal speed, having lost 1/damping s.
    EXPECT_NEAR(travelTime(100 * (10 - 1.0 / 2), 100, 2), 10, 0.01);
    EXPECT_NEAR(travelTime(0, 100, 2), 0, 1e-9);
    EXPECT_GT(travelTime(50, 100, 1.5), 0.5) << "slower than at terminal speed";
}

TEST_F(RunTuning, TheChopperCanClimbBetweenTheFarthestPassagesOfTwoColumnsWithTimeToSpare) {
    const auto s = rig.screen();
    // Terminal speed = 30 units/m × 9.8 m/s² × |gravity scale| / damping; climbing and falling each
    // reach theirs at the rate of their damping.
    const double upGravity = std::abs(runConstant(rig.engine, "kPlayerUpGravity"));
    const double upDamping = runConstant(rig.engine, "kPlayerUpDamping");
    const double downGravity = std::abs(runConstant(rig.engine, "kPlayerDownGravity"));
    const double downDamping = runConstant(rig.engine, "kPlayerDownDamping");
    const double columnWidth = Obstacle::create(rig.engine, true)->contentWidth();
    ASSERT_GT(columnWidth, 10);
    for (std::size_t i = 0; i < waves.size(); ++i) {
        const mv::TablePtr& w = waves[i];
        const double gap = rangeLow(w, "obstacleGapSize");
        // From the middle of a passage at the top to the middle of one at the bottom, or back.
        const double move = s.screenHeight - gap;
        const double needed = std::max(travelTime(move, 30 * 9.8 * upGravity / upDamping, upDamping),
                                       travelTime(move, 30 * 9.8 * downGravity / downDamping, downDamping));
        const double scroll = s.screenWidth / (w->number("scrollTime") / 1000);
        // The time between the end of one column and the start of the next at the chopper's x.
        const double between = rangeLow(w, "obstacleSpawnDelay") / 1000 - columnWidth / scroll;
        EXPECT_GE(between, needed + 0.3) << "wave " << i;
    }
}

TEST_F(RunTuning, EnemyStationsKeepTwoHundredUnitsFromTheChoppersColumn) {
    const auto s = rig.screen();
    const double nearest = s.screenRight - runConstant(rig.engine, "kEnemyDistanceFromLeft") -
                           runConstant(rig.engine, "kEnemyDistanceExtra");
    EXPECT_GE(nearest - runConstant(rig.engine, "kPlayerStartX"), 200);
}

// Later steps never ask for less: passages never widen, columns and enemies never come more slowly
// and the field never scrolls more slowly than in any wave of the step before.
TEST_F(RunTuning, LaterStepsAreNeverEasier) {
    ASSERT_GE(steps.size(), 2u);
    for (std::size_t i = 1; i < steps.size(); ++i)
        for (const mv::TablePtr& before : steps[i - 1])
            for (const mv::TablePtr& after : steps[i]) {
                for (const char* field : {"obstacleGapSize", "obstacleSpawnDelay", "enemySpawnDelay"})
                    EXPECT_LE(after->table(field)->number("max"), before->table(field)->number("max"))
                        << field << " step " << i;
                EXPECT_LE(after->number("scrollTime"), before->number("scrollTime")) << "step " << i;
            }
}

}  // namespace
