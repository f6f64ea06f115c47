// The touch catcher and the two chopper controllers on a run rig: touches through the engine's
// input, the chopper's physics, the engine sounds from the audio log, the power-ups' signals.

#include "game/run/PlayerControl.h"

#include "RunRig.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"

#include <gtest/gtest.h>

namespace {

using namespace game::run;

// Wires touch input, chopper and controller together. The controller is handed the very state
// object the input manager writes to, and the chopper holds the controller, so a touch or a death
// reaches it without the test's help.
struct ControlRig : run_rig::RunRig {
    std::shared_ptr<InputManager> input;
    std::shared_ptr<Vehicle> player;
    std::shared_ptr<PlayerNormalController> control;
    std::vector<std::string> inputs, multiplier;
    mv::TablePtr extra;

    explicit ControlRig(const char* model = "kPlayerA1") {
        // Replaces the base rig's zero gravity, so that the controller's gravity scales move the
        // chopper: positive ones pull down, negative ones up.
        engine.physics().setGravity(0, 9.8);
        input = InputManager::create(engine);
        layer->insert(input);
        player =
            vehicle(mv::record({{"assets", model}, {"normalHp", 3}, {"obstacleHp", 1}}), VehicleSide::Player);
        player->gameObject_start();
        // These listeners add to the base rig's own and write to separate logs. std::to_string
        // prints six decimals, which is why a factor of 2 is logged as "started 2.000000".
        extra = mv::record(
            {{"kInput", mv::record({{"began", mv::Value([this](mv::Args) { inputs.push_back("began"); })},
                                    {"ended", mv::Value([this](mv::Args) { inputs.push_back("ended"); })}})},
             {"kIngame",
              mv::record({{"scoreMultiplier", mv::record({{"started", mv::Value([this](mv::Args a) {
                                                               multiplier.push_back(
                                                                   "started " +
                                                                   std::to_string(mv::arg(a, 1).numberOr(0)));
                                                           })},
                                                          {"ended", mv::Value([this](mv::Args) {
                                                               multiplier.push_back("ended");
                                                           })}})}})}});
        // Registered before the input starts, so that no signal sent from then on is missed.
        mvlibrary::NotificationCentre::defaultCentre(engine)->registerListeners(extra);
        input->gameObject_start();
        control = PlayerNormalController::create(engine, player, input->currentInput);
        player->controller = control;
        control->gameObject_start();
    }
    // The callbacks capture this, so they are taken out before the logs go. The engine belongs to
    // the base rig, which is destroyed after this body, and is still there to ask.
    ~ControlRig() { mvlibrary::NotificationCentre::defaultCentre(engine)->deregisterListeners(extra); }
    // The point is the same for all touches; the id is what tells one finger from another.
    void touch(const char* phase, std::int64_t id = 1) { engine.input().touch(phase, 240, 160, id); }
    double gravityScale() { return player->body()->gravityScale(); }
    // The volumes set right after the engine loop started, in order.
    std::vector<std::string> loopPlays() {
        std::vector<std::string> out;
        const auto calls = engine.audio().calls();
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].rfind("play", 0) != 0 || calls[i].find("chop_going_loop") == std::string::npos)
                continue;
            std::string volume;
            for (std::size_t j = i + 1; j < calls.size() && j < i + 4; ++j)
                if (calls[j].rfind("setVolume", 0) == 0) volume = calls[j].substr(calls[j].rfind(' ') + 1);
            out.push_back(volume);
        }
        engine.audio().clearCalls();
        return out;
    }
};

TEST(InputManager, OneTouchIsTrackedAndASecondFingerChangesNothing) {
    ControlRig r;
    EXPECT_EQ(r.input->currentInput->input, kInputReleased);
    r.touch("began", 1);
    EXPECT_EQ(r.input->currentInput->input, kInputPressed);
    const double climbing = r.gravityScale();
    // Finger 2 comes and goes while finger 1 is held. Neither event may touch the state or reach
    // the log, or the chopper would drop with a finger still down.
    r.touch("began", 2);
    r.touch("ended", 2);
    EXPECT_EQ(r.input->currentInput->input, kInputPressed);
    EXPECT_EQ(r.gravityScale(), climbing);
    r.touch("ended", 1);
    EXPECT_EQ(r.input->currentInput->input, kInputReleased);
    EXPECT_EQ(r.inputs, (std::vector<std::string>{"began", "ended"}));
    EXPECT_LT(climbing, 0) << "climbing pulls upwards";
    EXPECT_GT(r.gravityScale(), 0) << "released, the chopper falls";
}

TEST(InputManager, APauseReleasesTheHeldTouchAndTheResumeWaitsForTheNext) {
    ControlRig r;
    r.touch("began");
    r.input->gameObject_pause();
    // The pause itself releases the touch and signals "ended", since the lift may come while
    // nobody listens. The real lift then finds no tracked touch, so the log stays at two entries.
    EXPECT_EQ(r.input->currentInput->input, kInputReleased);
    EXPECT_EQ(r.inputs, (std::vector<std::string>{"began", "ended"}));
    r.input->gameObject_resume();
    r.touch("ended");  // the finger lifted after the resume is no news
    EXPECT_EQ(r.inputs.size(), 2u);
    r.input->gameObject_stop();
    EXPECT_EQ(r.input->currentInput->input, "");
}

TEST(PlayerNormalController, TheLoopStartsOnlyAfter2800MsAndIsLouderClimbingThanFalling) {
    ControlRig r;
    // Called for its side effect: it discards whatever the set-up put into the audio log.
    r.loopPlays();
    r.touch("began");
    r.frames(150);  // 2.5 s
    r.touch("ended");
    // Press and release last 2500 ms each, 5000 ms together, and still no loop starts, so the wait
    // begins anew at every change of the touch.
    r.frames(150);
    EXPECT_TRUE(r.loopPlays().empty()) << "holding or releasing under 2800 ms plays no loop";
    r.touch("began");
    r.frames(180);  // 3 s
    // Reading also clears the log, which keeps this start out of the falling result below.
    const auto climbing = r.loopPlays();
    r.touch("ended");
    r.frames(180);
    const auto falling = r.loopPlays();
    ASSERT_EQ(climbing.size(), 1u);
    ASSERT_EQ(falling.size(), 1u);
    EXPECT_GT(std::stod(climbing[0]), std::stod(falling[0]));
}

TEST(PlayerNormalController, TheFlappingChopperGetsOneKickPerTouch) {
    ControlRig r("kPlayerSpecial");
    r.touch("began");
    // The kick is there before a frame has run, so the touch sets the velocity at once.
    EXPECT_NEAR(r.player->body()->linearVelocity().y, runConstant(r.engine, "kPlayerFlappyVelocityUp"), 1e-3);
    EXPECT_GT(r.gravityScale(), 0) << "held, it still falls";
    r.frames(30);
    // Larger means less upward speed here: half a second of gravity has worn the kick down.
    EXPECT_GT(r.player->body()->linearVelocity().y, runConstant(r.engine, "kPlayerFlappyVelocityUp"));
    r.touch("ended");
    r.touch("began");
    // The second kick sets the velocity rather than adding to it, so it lands on the same constant
    // whatever the speed was before.
    EXPECT_NEAR(r.player->body()->linearVelocity().y, runConstant(r.engine, "kPlayerFlappyVelocityUp"), 1e-3);
}

TEST(PlayerNormalController, ASecondMultiplierProlongsTheFirst) {
    ControlRig r;
    const double t = runConstant(r.engine, "kScoreMultiplierSpecialTime");
    r.control->startScoreMultiplierSpecial(2);
    r.frames(static_cast<int>(t / 2 / (1000.0 / 60)));
    r.control->startScoreMultiplierSpecial(2);
    // The clock now stands at 1.25 t: past the first multiplier's end at t, short of the prolonged
    // one at 1.5 t. With t = 6000 ms that is 7500 against 6000 and 9000, so an end logged by now
    // would come from the first timer.
    r.frames(static_cast<int>(t * 0.75 / (1000.0 / 60)));
    EXPECT_EQ(r.multiplier, (std::vector<std::string>{"started 2.000000", "started 2.000000"}));
    // The casts drop fractions of a frame, and the 30 extra frames make up for them.
    r.frames(static_cast<int>(t * 0.25 / (1000.0 / 60)) + 30);
    EXPECT_EQ(r.multiplier.back(), "ended");
    EXPECT_EQ(r.multiplier.size(), 3u);
}

TEST(PlayerNormalController, ADestroyedChopperEndsTheMultiplierAtOnce) {
    ControlRig r;
    r.control->startScoreMultiplierSpecial(2);
    // A held touch gives the chopper a climbing scale, so the zero after its death is a real
    // change.
    r.touch("began");
    r.player->die();
    EXPECT_EQ(r.multiplier, (std::vector<std::string>{"started 2.000000", "ended"}));
    EXPECT_FALSE(r.control->gameObject_isAlive());
    EXPECT_EQ(r.gravityScale(), 0);
    EXPECT_FALSE(r.player->invulnerable);
    r.frames(600);
    EXPECT_EQ(r.multiplier.size(), 2u) << "the pending end is dropped";
    r.touch("ended");
    r.touch("began");
    EXPECT_EQ(r.gravityScale(), 0) << "the stopped controller no longer listens";
}

TEST(PlayerNormalController, ARevivedChopperIsProtectedForItsTime) {
    ControlRig r;
    // The rig has already started the controller the ordinary way; it is stopped so that it can
    // start again as revived.
    r.control->gameObject_stop();
    r.control->gameObject_start(true);
    EXPECT_TRUE(r.player->invulnerable);
    r.frames(static_cast<int>(runConstant(r.engine, "kPlayerInvulnerabilityTime") / (1000.0 / 60)) + 5);
    EXPECT_FALSE(r.player->invulnerable);
}

TEST(PlayerIdleController, TheHoverStartsInTheMiddleRisesFirstAndNeverLeavesItsBand) {
    run_rig::RunRig r;
    // Placed well away from the hover's start, so that the position checked below can come from
    // the controller alone.
    auto player = r.vehicle(mv::record({{"assets", "kPlayerA1"}}), VehicleSide::Player, 10, 10);
    auto idle = PlayerIdleController::create(r.engine, player, std::make_shared<CurrentInput>());
    idle->gameObject_start();
    const double cy = r.screen().centerY;
    EXPECT_EQ(player->x, runConstant(r.engine, "kPlayerStartX"));
    double highest = cy, lowest = cy;
    for (int i = 0; i < 480; ++i) {  // one 8 s period
        r.frames(1);
        // Highest on the screen is the smallest y, hence min for highest and max for lowest.
        highest = std::min(highest, player->y);
        lowest = std::max(lowest, player->y);
        // Index 118 is the 119th frame, 1.98 s in, a quarter of the 8 s period; index 358 is 5.98
        // s, three quarters of it.
        if (i == 118) {
            EXPECT_NEAR(player->y, cy - 15, 0.5) << "highest after 2 s";
        }
        if (i == 358) {
            EXPECT_NEAR(player->y, cy + 15, 0.5) << "lowest after 6 s";
        }
    }
    // The band is 15 either way, with 0.01 left for rounding.
    EXPECT_GE(highest, cy - 15.01);
    EXPECT_LE(lowest, cy + 15.01);
    EXPECT_NEAR(player->y, cy, 1);
    idle->gameObject_stop();
    const double y = player->y;
    r.frames(30);
    EXPECT_EQ(player->y, y) << "stopping cancels the hover";
}

}  // namespace
