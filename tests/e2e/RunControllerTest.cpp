// The run controller in the real program, headless and in process: the start-up, then the game
// scene as the program opens it; each action runs at the start of its frame.

#include "game/app/Constants.h"
#include "game/app/EntrySequence.h"
#include "game/data/GameItemsData.h"
#include "game/run/Game.h"
#include "game/run/ScreenGame.h"
#include "game/run/ScreenGameConstants.h"
#include "game/run/SideVehicle.h"
#include "game/run/Vehicle.h"
#include "game/run/WavesManager.h"
#include "game/run/Weapon.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/economy/MVCredits.h"
#include "mvlibrary/ui/MVLifeBar.h"
#include "mvlibrary/ui/MVPushButton.h"
#include "mvlibrary/ui/MVText.h"
#include "platform/app/App.h"
#include "platform/app/CommandLine.h"
#include "platform/app/Engine.h"
#include "platform/app/Scenes.h"
#include "platform/core/Json.h"
#include "platform/input/Input.h"
#include "platform/io/Files.h"
#include "platform/media/Audio.h"
#include "platform/physics/Physics.h"
#include "support/Printed.h"
#include "support/TempDir.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using Action = std::function<void(platform::Engine&, game::run::Game&)>;

// `before` runs after the start-up, before the game scene opens.
int run(const testing_support::TempDir& dir, int frames, std::map<std::uint64_t, Action> actions,
        const std::function<void(platform::Engine&)>& before = {}) {
    // The argument list holds string views into these strings, so they have to be named locals
    // that outlive the parsing below; a temporary in the list would leave a dangling view.
    const std::string documents = dir / "D", log = dir / "hits.jsonl";
    const std::string frameCount = std::to_string(frames);
    const std::vector<std::string_view> args = {"--headless", "--seed",          "1",
                                                "--frames",   frameCount,        "--documents",
                                                documents,    "--analytics-log", log};
    const auto parsed = platform::parseCommandLine(args);
    EXPECT_TRUE(parsed.options) << parsed.error;
    // A function that returns an int cannot use ASSERT, which returns no value, so a parse failure
    // is reported by the EXPECT and passed on as -1, which fails the callers' comparison with 0.
    if (!parsed.options) return -1;
    return platform::runProgram(*parsed.options, ZAVRU_RESOURCE_DIR, [&](platform::Engine& engine) {
        const Printed printed = capturePrints(engine);
        game::runEntrySequence(engine);
        if (before) before(engine);
        engine.scenes().gotoScene(std::string(game::gameScreenZekFile));
        // The step looks the frame number up in the map and runs an action on an exact match. An
        // action keyed past the last frame is skipped without a word, which is why the tests set a
        // flag or collect samples and check them after the run. The map is captured by reference:
        // it is a parameter of run() and outlives the program started here.
        engine.addFrameStep(platform::FramePhase::EnterFrame, [&engine, &actions](double) {
            const auto it = actions.find(engine.frameCount());
            if (it == actions.end()) return;
            auto scene = std::dynamic_pointer_cast<game::run::ScreenGame>(engine.scenes().currentScene());
            // A failed ASSERT returns from this lambda alone: the action is skipped, but the
            // program goes on to its last frame.
            ASSERT_TRUE(scene && scene->game) << "the game scene is open at frame " << engine.frameCount();
            it->second(engine, *scene->game);
        });
    });
}

// A name of one part goes out as the plain value, a longer one as a table keyed from 1, so
// "kIngame", "gemCollected" becomes 1 = "kIngame", 2 = "gemCollected". The arguments are passed as
// a view of the vector, which lives until the call is over. The tests read the outcome on the next
// line, so they count on the listeners having run by the time this returns.
void signal(platform::Engine& engine, std::vector<mv::Value> name, std::vector<mv::Value> args = {}) {
    auto phased = mv::table();
    for (std::size_t i = 0; i < name.size(); ++i)
        phased->set(static_cast<std::int64_t>(i + 1), name[i]);
    mvlibrary::NotificationCentre::defaultCentre(engine)->notify(
        name.size() == 1 ? name[0] : mv::Value(phased), mv::Args(args.data(), args.size()));
}

// The enemy goes into the enemy layer so that it has a parent to lose when it is destroyed. The
// returned pointer keeps it alive after that, and a test can still ask for its parent.
std::shared_ptr<game::run::Vehicle> enemy(platform::Engine& engine, game::run::Game& g, double score) {
    auto e =
        game::run::Vehicle::create(engine, mv::Value(mv::record({{"assets", "kEnemyA1"}, {"score", score}})),
                                   game::run::VehicleSide::Enemy);
    g.enemyLayer->insert(e);
    return e;
}

// Reads the balance afresh on each call, so two readings around a signal show what the signal
// credited.
double gems(platform::Engine& engine) {
    return mvlibrary::MVCredits::of(engine)->getCredits("kCreditHardCurrency");
}

// No touch is scripted in this run, so at frame 20 the chopper still waits for its first one. The
// pause, the stop and the checks share one action, and no frame passes between reading the coins
// and comparing them.
TEST(RunController, TheStartEquipsTheDefaultsAndAQuitBeforeTheFirstTouchCreditsNothing) {
    testing_support::TempDir dir;
    double coinsBefore = -1;
    bool checked = false;
    ASSERT_EQ(
        run(dir, 40,
            {{20,
              [&](platform::Engine& engine, game::run::Game& g) {
                  const auto model = game::GameItemsData::of(engine);
                  EXPECT_EQ(model->getEquipped("vehicle")->key, "kVehicleRed");
                  EXPECT_EQ(model->getEquipped("weapon")->key, "kWeaponMachineGun");
                  EXPECT_FALSE(model->getEquipped("sideweapon"));
                  EXPECT_EQ(g.player->config->string("assets"), "kPlayerA1");
                  ASSERT_TRUE(g.player->weapon);
                  EXPECT_FALSE(g.player->weapon->gameObject_isAlive()) << "no fire before the first touch";
                  EXPECT_EQ(g.score, 0);
                  EXPECT_TRUE(g.active);
                  coinsBefore = mvlibrary::MVCredits::of(engine)->getCredits("kCreditSoftCurrency");
                  // The pause has to come before the stop: the check below that physics runs again
                  // would say nothing about the stop if the world had not been halted first.
                  signal(engine, {"kPauseGame"});
                  signal(engine, {"kStopGame"});
                  EXPECT_FALSE(g.active);
                  EXPECT_EQ(g.score, 0);
                  EXPECT_EQ(mvlibrary::MVCredits::of(engine)->getCredits("kCreditSoftCurrency"), coinsBefore);
                  EXPECT_TRUE(engine.physics().isRunning()) << "a stop while paused resumes the world first";
                  checked = true;
              }}}),
        0);
    // A failed ASSERT inside the action returns from the action alone. The flag is set by the
    // action's last statement, so it tells that the whole of it ran.
    ASSERT_TRUE(checked);
    const auto settings = platform::files::read(dir / "D/MVSettingsFile.json");
    ASSERT_TRUE(settings);
    // This is a match on the raw text, so it also depends on the file being written without a
    // space after the colon.
    EXPECT_NE(settings->find("\"firstPlay\":false"), std::string::npos) << *settings;
    const auto hits = platform::files::read(dir / "hits.jsonl");
    ASSERT_TRUE(hits);
    // Plain substring searches show that the labels were logged, not in which record or order.
    for (const char* label : {"Red Chopper", "Machine Gun", "none"})
        EXPECT_NE(hits->find(label), std::string::npos) << label << " in\n" << *hits;
}

TEST(RunController, EnemiesScoreByTheMultiplierFlooredAndTheTimeScoreStepsOncePerTick) {
    testing_support::TempDir dir;
    bool checked = false;
    // The touch at frame 20 starts the run and is never lifted; ten frames later the controller,
    // the pause button and the time score are expected to be at work.
    ASSERT_EQ(run(dir, 60,
                  {{20, [](platform::Engine& engine,
                           game::run::Game&) { engine.input().touch("began", 300, 200, 1); }},
                   {30,
                    [&](platform::Engine& engine, game::run::Game& g) {
                        ASSERT_TRUE(g.normalController && g.normalController->gameObject_isAlive());
                        EXPECT_TRUE(g.hud->pauseButton->isVisible);
                        EXPECT_GT(g.score, 0) << "the time score runs from the first touch";
                        // Two enemies at once each score; a factor 2 doubles 7.3 to 14.
                        signal(engine, {"kIngame", "scoreMultiplier", "started"}, {2});
                        // The differences below are taken inside one action, so the time score,
                        // which steps with the chronometer, does not mix into what the signals
                        // add.
                        double before = g.score;
                        auto a = enemy(engine, g, 7.3), b = enemy(engine, g, 7.3);
                        signal(engine, {"kIngame", "vehicleDestroyed"}, {mv::Value(a)});
                        signal(engine, {"kIngame", "vehicleDestroyed"}, {mv::Value(b)});
                        // 7.3 times 2 is 14.6, floored to 14 for each enemy, so the two give 28.
                        // Adding first and flooring once would give 29, and rounding would give
                        // 30.
                        EXPECT_EQ(g.score - before, 28);
                        EXPECT_FALSE(a->parent()) << "a destroyed enemy leaves the display";
                        signal(engine, {"kIngame", "scoreMultiplier", "ended"});
                        before = g.score;
                        auto c = enemy(engine, g, 7.3);
                        signal(engine, {"kIngame", "vehicleDestroyed"}, {mv::Value(c)});
                        EXPECT_EQ(g.score - before, 7);
                        // A stall of half a second adds one step, not five.
                        before = g.score;
                        // The chronometer is moved by hand, so the half second falls between the
                        // two readings of the score without waiting for frames.
                        g.chronometer->incrementTime(0.5);
                        EXPECT_EQ(g.score - before, game::run::runConstant(engine, "kScorePerDeciSecond"));
                        // A gem is in the balance at once; coins only count for the run.
                        const double gemsBefore = gems(engine);
                        signal(engine, {"kIngame", "gemCollected"});
                        EXPECT_EQ(gems(engine), gemsBefore + 1);
                        signal(engine, {"kIngame", "coinCollected"});
                        signal(engine, {"kIngame", "coinCollected"});
                        EXPECT_EQ(g.coins, 2);
                        EXPECT_EQ(g.hud->coinsText->text(), "2");
                        // Only the player's hit points move the life bar.
                        const auto shown = g.hud->playerLifeBar->value;
                        // The signal carries an enemy and 0 hit points: a life bar that did not
                        // look at the sender would drop to empty here.
                        signal(engine, {"kIngame", "vehicleModifyNormalHp"}, {mv::Value(c), 0});
                        EXPECT_EQ(g.hud->playerLifeBar->value, shown);
                        // The bar shows a fraction of the configured hit points, not a count: with
                        // 100 as the full value, 99 left would show as 0.99.
                        const double full = g.player->config->number("normalHp");
                        signal(engine, {"kIngame", "vehicleModifyNormalHp"}, {mv::Value(g.player), full - 1});
                        // The bar's value can be absent, so it is checked before it is
                        // dereferenced.
                        ASSERT_TRUE(g.hud->playerLifeBar->value);
                        EXPECT_DOUBLE_EQ(*g.hud->playerLifeBar->value, (full - 1) / full);
                        EXPECT_EQ(g.hud->scoreText->text(), mv::Value(g.score).toString());
                        checked = true;
                    }}}),
              0);
    ASSERT_TRUE(checked);
}

TEST(RunController, APauseWithTheFingerDownKeepsTheEngineLoopSilent) {
    testing_support::TempDir dir;
    bool checked = false;
    // The touch that begins at frame 20 has no end in the script, so the finger is still down when
    // the pause comes at 60. The run lasts until 420 to make sure the check at 400 is reached.
    ASSERT_EQ(run(dir, 420,
                  {{20, [](platform::Engine& engine,
                           game::run::Game&) { engine.input().touch("began", 300, 200, 1); }},
                   {60,
                    [](platform::Engine& engine, game::run::Game& g) {
                        signal(engine, {"kPauseGame"});
                        EXPECT_EQ(g.inputManager->currentInput->input, game::run::kInputReleased);
                        // Recording starts after the pause signal has been handled, and the list
                        // is emptied, so the calls looked at later are those of the paused frames
                        // from 60 to 400 and not what the pause itself did to the sounds.
                        engine.audio().setRecordCalls(true);
                        engine.audio().clearCalls();
                    }},
                   {400,
                    [&](platform::Engine& engine, game::run::Game&) {
                        for (const auto& call : engine.audio().calls())
                            EXPECT_EQ(call.find("chop_going_loop"), std::string::npos) << call;
                        checked = true;
                    }}}),
              0);
    ASSERT_TRUE(checked);
}

// An equipped side weapon brings its drones: kept by the chopper, just below the top of the player's
// layer, following the chopper from the start; their weapons fire only from the first touch, as the
// chopper's own does, and the run's analytics names the side weapon.
TEST(RunController, AnEquippedSideWeaponFliesItsDronesWhoseWeaponsStartWithTheFirstTouch) {
    testing_support::TempDir dir;
    bool checked = false;
    std::string pretty;
    // This runs after the start-up and before the game scene opens, so the run finds the side
    // weapon equipped when it starts. If an ASSERT in here fails, the name stays empty, and the
    // check after the run catches that.
    const auto equipTwinOrbits = [&pretty](platform::Engine& engine) {
        const auto item = game::GameItemsData::of(engine)->item("kSideWeaponTwinOrbits");
        ASSERT_TRUE(item && item->equippable());
        ASSERT_TRUE(item->equippable()->equip());
        pretty = item->pretty();
    };
    // Counts the drones whose weapon is alive. An entry that is no SideVehicle, or has no weapon,
    // counts as not firing, so the result 2 means that both drones have a weapon and that both
    // weapons run.
    const auto droneWeaponsAlive = [](game::run::Game& g) {
        int alive = 0;
        for (const auto& side : g.player->sideVehicles)
            if (auto d = std::dynamic_pointer_cast<game::run::SideVehicle>(side); d && d->weapon)
                alive += d->weapon->gameObject_isAlive() ? 1 : 0;
        return alive;
    };
    ASSERT_EQ(run(dir, 60,
                  {{10,
                    [&](platform::Engine&, game::run::Game& g) {
                        ASSERT_EQ(g.player->sideVehicles.size(), 2u);
                        const std::size_t n = g.playerLayer->numChildren();
                        // The two drones and at least one other child are expected in the layer.
                        ASSERT_GE(n, 3u);
                        for (std::size_t i = 0; i < 2; ++i) {
                            auto drone =
                                std::dynamic_pointer_cast<game::run::SideVehicle>(g.player->sideVehicles[i]);
                            ASSERT_TRUE(drone);
                            EXPECT_TRUE(drone->gameObject_isAlive());
                            // The drone's link to the chopper is a weak one and has to be locked
                            // to be compared. The chopper holds its drones, so a strong link back
                            // would keep both alive forever.
                            EXPECT_EQ(drone->vehicle.lock(), g.player);
                            EXPECT_EQ(drone->parent(), g.playerLayer.get());
                        }
                        EXPECT_EQ(droneWeaponsAlive(g), 0) << "no fire in the hover";
                    }},
                   {20, [](platform::Engine& engine,
                           game::run::Game&) { engine.input().touch("began", 300, 200, 1); }},
                   {30,
                    [&](platform::Engine&, game::run::Game& g) {
                        EXPECT_EQ(droneWeaponsAlive(g), 2);
                        checked = true;
                    }}},
                  equipTwinOrbits),
              0);
    ASSERT_TRUE(checked);
    const auto hits = platform::files::read(dir / "hits.jsonl");
    ASSERT_TRUE(hits);
    ASSERT_FALSE(pretty.empty());
    EXPECT_NE(hits->find("Started game with sideweapon"), std::string::npos) << *hits;
    EXPECT_NE(hits->find(pretty), std::string::npos) << pretty << " in\n" << *hits;
}

// The application's suspend pauses the run even in the hover (the world, the chronometer and the
// hover stand still); a second suspend adds nothing, so one resume lets the run go on.
TEST(RunController, ASuspendInTheHoverPausesOnceAndOneResumeGoesOn) {
    testing_support::TempDir dir;
    bool checked = false;
    double hoverY = 0;
    // No touch is scripted, so the run stays in the hover from start to end. That is why the idle
    // controller checked at frame 12 can be used again at 30.
    ASSERT_EQ(run(dir, 60,
                  {{10, [](platform::Engine& engine,
                           game::run::Game&) { engine.input().system("applicationSuspend"); }},
                   {12,
                    [&](platform::Engine& engine, game::run::Game& g) {
                        EXPECT_FALSE(engine.physics().isRunning());
                        ASSERT_TRUE(g.idleController);
                        EXPECT_TRUE(g.idleController->gameObject_isPaused());
                        hoverY = g.player->y;
                        engine.input().system("applicationSuspend");
                    }},
                   {30,
                    [&](platform::Engine& engine, game::run::Game& g) {
                        // The comparison is exact on purpose: over the 18 frames from 12 to 30 the
                        // height may not change by even a fraction.
                        EXPECT_EQ(g.player->y, hoverY) << "the hover stands still while paused";
                        signal(engine, {"kResumeGame"});
                        EXPECT_TRUE(engine.physics().isRunning());
                        EXPECT_FALSE(g.idleController->gameObject_isPaused());
                    }},
                   {50,
                    [&](platform::Engine&, game::run::Game& g) {
                        // Twenty frames after the resume a different height is enough; the
                        // direction is not checked, because a hover moves both ways.
                        EXPECT_NE(g.player->y, hoverY) << "the hover goes on";
                        checked = true;
                    }}}),
              0);
    ASSERT_TRUE(checked);
}

// The waves begin at the first touch, in the shipped progression's order: the first step's wave,
// then after its duration the second step's.
TEST(RunController, TheWavesBeginAtTheFirstTouchInTheShippedOrder) {
    testing_support::TempDir dir;
    std::vector<double> durations;
    // Adds one sample per call, with 0 standing for no wave, so that the list also shows the time
    // before the first touch.
    const auto wave = [&durations](platform::Engine&, game::run::Game& g) {
        durations.push_back(g.wavesManager->currentWave ? g.wavesManager->currentWave->number("duration")
                                                        : 0);
    };
    // The wave of 12000 milliseconds lasts 60 * 12 = 720 frames. Begun by the touch at 20 it ends
    // about frame 740, and the last sample at 770 falls 30 frames into the second wave. The run of
    // 800 frames leaves room for that sample.
    ASSERT_EQ(run(dir, 20 + 60 * 13,
                  {{10, wave},
                   {20, [](platform::Engine& engine,
                           game::run::Game&) { engine.input().touch("began", 300, 200, 1); }},
                   {22,
                    [&wave](platform::Engine& engine, game::run::Game& g) {
                        // Kept from harm: a loss would pause the run, waves too, for the revive offer.
                        g.player->invulnerable = true;
                        wave(engine, g);
                    }},
                   {20 + 60 * 12 + 30, wave}}),
              0);
    // The samples come from frames 10, 22 and 770. An action that did not run would leave the list
    // shorter, so this comparison needs no separate flag.
    EXPECT_EQ(durations, (std::vector<double>{0, 12000, 15000})) << "none before the first touch";
}

}  // namespace
