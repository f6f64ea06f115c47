// Play-tests of the run in the real program, headless, default data: a bot that holds and lifts the
// finger to fly through the next column's passage and away from enemy bullets, an idle player and an
// always-holding one. The bot's touches, written as an input script, replay to the same picture.

#include "game/app/Constants.h"
#include "game/app/EntrySequence.h"
#include "game/run/Bullet.h"
#include "game/run/Game.h"
#include "game/run/PlayField.h"
#include "game/run/ScreenGame.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "platform/app/App.h"
#include "platform/app/CommandLine.h"
#include "platform/app/Engine.h"
#include "platform/app/Scenes.h"
#include "platform/core/Modules.h"
#include "platform/input/Input.h"
#include "platform/io/Files.h"
#include "platform/physics/Physics.h"
#include "support/Printed.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr double kTouchX = 300, kTouchY = 200;

struct Outcome {
    bool alive = false;
    std::optional<std::uint64_t> diedAtFrame;
    std::string script;  // the touches, as an input script
};

// Without the waves nothing can hit the chopper, so the tests of dying and of surviving them wait.
bool wavesInBuild() {
    return platform::ModuleRegistry::builtin().find("Screens.ScreenGame.WavesManager") != nullptr;
}

// How a player decides, once per frame: true to have the finger down.
using Player = std::function<bool(platform::Engine&, game::run::Game&)>;

game::run::Game* gameOf(platform::Engine& engine) {
    auto scene = std::dynamic_pointer_cast<game::run::ScreenGame>(engine.scenes().currentScene());
    return scene && scene->game ? scene->game.get() : nullptr;
}

// The bot: aims at the middle of the next column's passage (the screen's middle without one), steps
// away from an enemy bullet closing in at its height, and holds while its position a quarter of a
// second ahead lies below the aim.
bool bot(platform::Engine& engine, game::run::Game& g) {
    const auto s = mvlibrary::screen::currentScreen(engine);
    const auto& p = *g.player;
    double aim = s.centerY;
    double nearest = 1e9;
    for (std::size_t i = 0; i < g.obstacleLayer->numChildren(); ++i) {
        auto* column = dynamic_cast<game::run::Obstacle*>(g.obstacleLayer->child(i).get());
        if (!column || column->x + 40 < p.x - 30 || column->x > nearest) continue;
        nearest = column->x;
        aim = column->isTop ? (s.screenTop + column->y) / 2 : (column->y + s.screenBottom) / 2;
    }
    for (std::size_t i = 0; i < g.bulletLayer->numChildren(); ++i) {
        auto* bullet = dynamic_cast<game::run::Bullet*>(g.bulletLayer->child(i).get());
        auto* body = bullet ? engine.physics().body(bullet) : nullptr;
        if (!body || body->linearVelocity().x >= 0) continue;
        const double dx = bullet->x - p.x, dy = bullet->y - p.y;
        if (dx > -10 && dx < 160 && std::abs(dy) < 35) aim = p.y + (dy > 0 ? -70 : 70);
    }
    aim = std::clamp(aim, s.screenTop + 40, s.screenBottom - 40);
    auto* body = p.body();
    const double vy = body ? body->linearVelocity().y : 0;
    // A band around the aim keeps the finger from flickering every frame.
    const double ahead = p.y + vy * 0.25;
    if (ahead > aim + 12) return true;
    if (ahead < aim - 12) return false;
    return engine.input().focus(1) != nullptr;
}

Outcome play(const testing_support::TempDir& dir, int seed, int seconds, Player player,
             const std::string& screenshot = {}) {
    Outcome out;
    const std::string documents = dir / ("D" + std::to_string(seed)), seedText = std::to_string(seed),
                      frames = std::to_string(seconds * 60);
    std::vector<std::string_view> args = {"--headless", "--seed",  seedText,      "--frames", frames,
                                          "--size",     "960x640", "--documents", documents};
    if (!screenshot.empty()) {
        args.push_back("--screenshot");
        args.push_back(screenshot);
    }
    const auto parsed = platform::parseCommandLine(args);
    EXPECT_TRUE(parsed.options) << parsed.error;
    if (!parsed.options) return out;
    bool down = false;
    std::vector<std::string> events;
    (void)platform::runProgram(*parsed.options, ZAVRU_SOURCE_DIR, [&](platform::Engine& engine) {
        const Printed printed = capturePrints(engine);
        game::runEntrySequence(engine);
        engine.scenes().gotoScene(std::string(game::gameScreenZekFile));
        engine.addFrameStep(platform::FramePhase::Input, [&](double) {
            game::run::Game* g = gameOf(engine);
            if (!g || !g->player) return;
            out.alive = g->player->gameObject_isAlive();
            if (!out.alive && !out.diedAtFrame) out.diedAtFrame = engine.frameCount();
            if (!out.alive) return;
            const bool want = player(engine, *g);
            if (want == down) return;
            down = want;
            const char* phase = want ? "began" : "ended";
            engine.input().touch(phase, kTouchX, kTouchY, 1);
            // Touched in the frame's input phase, as a script's touch of this frame is.
            events.push_back("{\"frame\": " + std::to_string(engine.frameCount()) +
                             ", \"type\": \"touch\", \"phase\": \"" + phase +
                             "\", \"x\": 300, \"y\": 200, \"id\": 1}");
        });
    });
    out.script = "[\n";
    for (std::size_t i = 0; i < events.size(); ++i)
        out.script += "  " + events[i] + (i + 1 < events.size() ? ",\n" : "\n");
    out.script += "]\n";
    return out;
}

TEST(Play, TheBotFlies3MinutesAndItsCommittedScriptIsItsOwn) {
    testing_support::TempDir dir;
    const Outcome o = play(dir, 1, 180, bot);
    EXPECT_TRUE(o.alive) << "died at frame " << o.diedAtFrame.value_or(0);
    // ZAVRU_BOT_SCRIPT_OUT=<file> writes the bot's script there, to commit it after a change of the run.
    if (const char* out = std::getenv("ZAVRU_BOT_SCRIPT_OUT")) std::ofstream(out) << o.script;
    const auto committed = platform::files::read(ZAVRU_SOURCE_DIR "/tests/e2e/scripts/bot-seed1.json");
    ASSERT_TRUE(committed);
    EXPECT_EQ(*committed, o.script) << "regenerate tests/e2e/scripts/bot-seed1.json from this run";
}

TEST(Play, TheBotSurvivesOnSeeds2To5) {
    if (!wavesInBuild()) GTEST_SKIP() << "the run has no waves in this build";
    for (int seed = 2; seed <= 5; ++seed) {
        testing_support::TempDir dir;
        const Outcome o = play(dir, seed, 180, bot);
        EXPECT_TRUE(o.alive) << "seed " << seed << " died at frame " << o.diedAtFrame.value_or(0);
    }
}

TEST(Play, IdleAndAlwaysHoldingPlayersDieWithin20Seconds) {
    const Player idle = [n = 0](platform::Engine&, game::run::Game&) mutable { return ++n < 3; };
    const Player holding = [](platform::Engine&, game::run::Game&) { return true; };
    if (!wavesInBuild()) GTEST_SKIP() << "the run has no waves in this build: nothing can hit the chopper";
    for (int seed = 1; seed <= 5; ++seed) {
        for (const auto& [name, player] : {std::pair{"idle", idle}, std::pair{"holding", holding}}) {
            testing_support::TempDir dir;
            const Outcome o = play(dir, seed, 20, player);
            EXPECT_TRUE(o.diedAtFrame) << name << " player on seed " << seed;
        }
    }
}

// The bot's touches replayed by the program from a script reach the same picture, score included,
// at the same frame.
TEST(Play, TheBotsScriptReplaysToTheSamePicture) {
    testing_support::TempDir dir;
    const Outcome o = play(dir, 1, 30, bot, dir / "bot.png");
    std::ofstream(dir / "bot.json") << o.script;
    std::string output;
    ASSERT_EQ(testing_support::runProgram(ZAVRU_BINARY_DIR "/apps/zavru/zavru",
                                          "--headless --seed 1 --size 960x640 --frames 1800 --documents " +
                                              (dir / "R") + " --input " + (dir / "bot.json") +
                                              " --screenshot " + (dir / "replay.png"),
                                          output, dir),
              0)
        << output;
    const auto a = platform::files::read(dir / "bot.png"), b = platform::files::read(dir / "replay.png");
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(*a == *b) << "the replay differs from the bot's own run";
    if (const char* keep = std::getenv("ZAVRU_KEEP_REPLAY")) {
        std::ofstream(std::string(keep) + "-bot.png", std::ios::binary) << *a;
        std::ofstream(std::string(keep) + "-replay.png", std::ios::binary) << *b;
    }
}

}  // namespace
