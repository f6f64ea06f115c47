// Play-tests of the run in the real program, headless, default data: a bot that holds and lifts the
// finger to fly through the next column's passage and away from enemy bullets, an idle player and an
// always-holding one. The bot's touches, written as an input script, replay to the same picture.

#include "game/app/Constants.h"
#include "game/app/EntrySequence.h"
#include "game/run/Bullet.h"
#include "game/run/Game.h"
#include "game/run/PlayField.h"
#include "game/run/ScreenGame.h"
#include "game/run/Vehicle.h"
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
    std::optional<std::uint64_t> runStartFrame;  // the first frame of the game scene
    std::string script;                          // the touches, as an input script
};

// How a player decides, once per frame: true to have the finger down.
using Player = std::function<bool(platform::Engine&, game::run::Game&)>;

game::run::Game* gameOf(platform::Engine& engine) {
    auto scene = std::dynamic_pointer_cast<game::run::ScreenGame>(engine.scenes().currentScene());
    return scene && scene->game ? scene->game.get() : nullptr;
}

// The bot: aims at the middle of the next column's passage (the screen's middle without one), steps
// away from an enemy bullet closing in at its height and from a leaving enemy's, and holds while its position
// a quarter of a second ahead lies below the aim. It watches the hover for a second and a half before its
// first touch.
bool botDecides(platform::Engine& engine, game::run::Game& g) {
    const auto s = mvlibrary::screen::currentScreen(engine);
    const auto& p = *g.player;
    double aim = s.centerY, lo = s.screenTop + 24, hi = s.screenBottom - 24;
    // The columns not yet passed, nearest first, each with its passage.
    struct Ahead {
        double x, from, to;
    };
    std::vector<Ahead> ahead;
    for (std::size_t i = 0; i < g.obstacleLayer->numChildren(); ++i) {
        auto* column = dynamic_cast<game::run::Obstacle*>(g.obstacleLayer->child(i).get());
        if (!column || column->x + column->contentWidth() / 2 < p.x - 30) continue;
        ahead.push_back(
            {column->x, column->isTop ? s.screenTop : column->y, column->isTop ? column->y : s.screenBottom});
    }
    std::sort(ahead.begin(), ahead.end(), [](const Ahead& a, const Ahead& b) { return a.x < b.x; });
    if (!ahead.empty()) {
        const Ahead& next = ahead[0];
        aim = (next.from + next.to) / 2;
        // Close to the column, its passage is the only place to be; there the chopper already leans
        // towards the passage of the column after it.
        if (next.x - p.x < 280) {
            lo = std::max(lo, std::min(next.from + 24, aim));
            hi = std::min(hi, std::max(next.to - 24, aim));
            if (ahead.size() > 1) aim = (ahead[1].from + ahead[1].to) / 2;
        }
    }
    // The heights to keep clear of: enemy bullets closing in, and leaving enemies, which fly through
    // the chopper's column.
    // The height bands to keep clear of: where enemy bullets and leaving enemies (which fly through
    // the chopper's column) will cross the chopper's length within a second.
    struct Band {
        double from, to;
    };
    std::vector<Band> threats;
    const auto crossing = [&](double x, double y, platform::Point v, double reach) {
        if (v.x > -20) return;
        const auto yAt = [&](double column) { return y + v.y * std::max((x - column) / -v.x, 0.0); };
        const double t = (x - p.x) / -v.x;
        if (t < -0.15 || t > 1.1) return;
        const double front = yAt(p.x + 30), back = yAt(p.x - 30);
        const Band band{std::min(front, back), std::max(front, back)};
        if (band.from - p.y < reach && p.y - band.to < reach) threats.push_back(band);
    };
    for (std::size_t i = 0; i < g.bulletLayer->numChildren(); ++i) {
        auto* bullet = dynamic_cast<game::run::Bullet*>(g.bulletLayer->child(i).get());
        auto* body = bullet ? engine.physics().body(bullet) : nullptr;
        if (body) crossing(bullet->x, bullet->y, body->linearVelocity(), 110);
    }
    for (std::size_t i = 0; i < g.enemyLayer->numChildren(); ++i) {
        auto* enemy = dynamic_cast<game::run::Vehicle*>(g.enemyLayer->child(i).get());
        auto* body = enemy ? enemy->body() : nullptr;
        if (body) crossing(enemy->x, enemy->y, body->linearVelocity(), 110);
    }
    if (lo > hi) std::swap(lo, hi);
    aim = std::clamp(aim, lo, hi);
    double band = 12;
    if (!threats.empty()) {
        // The height in reach that keeps farthest from every threat, near the aim when there is room.
        double best = aim, bestScore = -1e9;
        for (double y = lo; y <= hi; y += 2) {
            double clear = 60;
            for (const Band& t : threats) {
                // Getting there must not cross the threat's way.
                const bool crosses = (p.y < t.from && y > t.from) || (p.y > t.to && y < t.to);
                clear = std::min(clear, crosses ? 8.0 : y < t.from ? t.from - y : y > t.to ? y - t.to : 0.0);
            }
            const double score = clear - 0.1 * std::abs(y - aim);
            if (score > bestScore) {
                bestScore = score;
                best = y;
            }
        }
        aim = best;
        band = 5;  // a dodge needs the height it chose
    }
    auto* body = p.body();
    const double vy = body ? body->linearVelocity().y : 0;
    // A band around the aim keeps the finger from flickering every frame.
    const double soon = p.y + vy * 0.25;
    if (soon > aim + band) return true;
    if (soon < aim - band) return false;
    return engine.input().focus(1) != nullptr;
}

constexpr int kHoverFrames = 90;

struct Bot {
    int hovered = 0;
    bool operator()(platform::Engine& engine, game::run::Game& g) {
        if (!g.normalController) return ++hovered > kHoverFrames;
        return botDecides(engine, g);
    }
};
const Player bot = Bot{};

// A first-time player's way into the run: a tap on the home screen once its title is in, then one
// on each tutorial page, until the game scene opens.
constexpr double kMenuTapX = 240, kMenuTapY = 160;
constexpr std::uint64_t kFirstMenuTap = 180, kMenuTapEvery = 60, kMenuTapLength = 4;
// The frames a play gives the way in before its own seconds; the run has begun by then.
constexpr int kWayInFrames = 420;

Outcome play(const testing_support::TempDir& dir, int seed, int seconds, Player player,
             const std::string& screenshot = {}) {
    Outcome out;
    const std::string documents = dir / ("D" + std::to_string(seed)), seedText = std::to_string(seed),
                      frames = std::to_string(kWayInFrames + seconds * 60);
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
    const auto touch = [&](platform::Engine& engine, const char* phase, double x, double y) {
        engine.input().touch(phase, x, y, 1);
        // Touched in the frame's input phase, as a script's touch of this frame is.
        events.push_back("{\"frame\": " + std::to_string(engine.frameCount()) +
                         ", \"type\": \"touch\", \"phase\": \"" + phase +
                         "\", \"x\": " + std::to_string(static_cast<int>(x)) +
                         ", \"y\": " + std::to_string(static_cast<int>(y)) + ", \"id\": 1}");
    };
    std::optional<std::uint64_t> lastMenuTap;
    (void)platform::runProgram(*parsed.options, ZAVRU_RESOURCE_DIR, [&](platform::Engine& engine) {
        const Printed printed = capturePrints(engine);
        game::runEntrySequence(engine);
        engine.addFrameStep(platform::FramePhase::Input, [&](double) {
            const std::uint64_t frame = engine.frameCount();
            game::run::Game* g = gameOf(engine);
            if (!g || !g->player) {
                if (lastMenuTap && frame == *lastMenuTap + kMenuTapLength)
                    touch(engine, "ended", kMenuTapX, kMenuTapY);
                else if (frame >= kFirstMenuTap && (!lastMenuTap || frame >= *lastMenuTap + kMenuTapEvery)) {
                    touch(engine, "began", kMenuTapX, kMenuTapY);
                    lastMenuTap = frame;
                }
                return;
            }
            if (!out.runStartFrame) out.runStartFrame = frame;
            out.alive = g->player->gameObject_isAlive();
            if (!out.alive && !out.diedAtFrame) out.diedAtFrame = frame;
            if (!out.alive) return;
            const bool want = player(engine, *g);
            if (want == down) return;
            down = want;
            touch(engine, want ? "began" : "ended", kTouchX, kTouchY);
        });
    });
    EXPECT_TRUE(out.runStartFrame && *out.runStartFrame <= kWayInFrames) << "the game scene opened in time";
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
    for (int seed = 2; seed <= 5; ++seed) {
        testing_support::TempDir dir;
        const Outcome o = play(dir, seed, 180, bot);
        EXPECT_TRUE(o.alive) << "seed " << seed << " died at frame " << o.diedAtFrame.value_or(0);
    }
}

TEST(Play, IdleAndAlwaysHoldingPlayersDieWithin20Seconds) {
    const Player idle = [n = 0](platform::Engine&, game::run::Game&) mutable { return ++n < 3; };
    const Player holding = [](platform::Engine&, game::run::Game&) { return true; };
    for (int seed = 1; seed <= 5; ++seed) {
        for (const auto& [name, player] : {std::pair{"idle", idle}, std::pair{"holding", holding}}) {
            testing_support::TempDir dir;
            const Outcome o = play(dir, seed, 20, player);
            EXPECT_TRUE(o.diedAtFrame && o.runStartFrame && *o.diedAtFrame - *o.runStartFrame <= 20 * 60)
                << name << " player on seed " << seed;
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
                                          "--headless --seed 1 --size 960x640 --frames " +
                                              std::to_string(kWayInFrames + 30 * 60) + " --documents " +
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
