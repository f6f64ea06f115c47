// The end of a run in the real program, headless, fresh documents, seed 1: the first play passes the
// home screen and the tutorial, the chopper flaps until it goes down, is revived once for a gem, goes
// down again and the second offer is declined; the results count, a level-up overlay is closed and
// "OK!" shows. The player's touches are the committed script tests/e2e/scripts/revive.json, written
// by the recorder below; the replay is checked on its documents, its analytics log and its pictures.

#include "game/app/EntrySequence.h"
#include "game/run/Game.h"
#include "game/run/ScreenGame.h"
#include "game/run/end/ContentGameOverLevelWin.h"
#include "game/run/end/ContentLevelUp.h"
#include "game/run/end/PopupPause.h"
#include "game/run/end/PopupRevive.h"
#include "game/run/end/RunSettlement.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/economy/MVCredits.h"
#include "platform/app/App.h"
#include "platform/app/CommandLine.h"
#include "platform/app/Engine.h"
#include "platform/app/Scenes.h"
#include "platform/core/Json.h"
#include "platform/input/Input.h"
#include "platform/io/Files.h"
#include "platform/physics/Physics.h"
#include "support/Picture.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kScript = ZAVRU_SOURCE_DIR "/tests/e2e/scripts/revive.json";
constexpr double kMenuTapX = 240, kMenuTapY = 160;
// Taps on the way in begin at frames 180, 240, 300 and so on, and the finger lifts four frames
// after each, long before the next one is due.
constexpr std::uint64_t kFirstMenuTap = 180, kMenuTapEvery = 60, kTapLength = 4;
// Frames a popup or overlay is given to arrive before it is touched.
constexpr std::uint64_t kSettle = 45;

// What the recorder saw, by frame.
struct Recorded {
    // A moment that was not reached stays empty and is printed as 0 by the recording test.
    std::optional<std::uint64_t> runStart, firstOffer, yes, secondOffer, no, levelUp, levelUpOk, okShown;
    double firstPrice = 0, secondPrice = 0;
    std::string script;
};

// Returns null while another scene, or none, is current. The pointer does not keep the scene
// alive, so it is fetched anew in each frame step and not stored.
game::run::ScreenGame* sceneOf(platform::Engine& engine) {
    return dynamic_cast<game::run::ScreenGame*>(engine.scenes().currentScene().get());
}

// Plays the way in, the first touch, and the answers to the two offers and the overlay, writing every
// touch it makes; stops once "OK!" is shown.
Recorded record(const testing_support::TempDir& dir) {
    Recorded out;
    const std::string documents = dir / "D";
    // No input script is given here, since the frame step below makes the touches itself. The 9000
    // frames, 150 seconds at 60 a second, are an upper limit; the step normally quits earlier.
    const std::vector<std::string_view> args = {"--headless", "--seed",      "1",      "--frames",
                                                "9000",       "--documents", documents};
    const auto parsed = platform::parseCommandLine(args);
    EXPECT_TRUE(parsed.options) << parsed.error;
    if (!parsed.options) return out;
    std::vector<std::string> events;
    // A finger that is down, with the frame at which it lifts and the place it went down at. There
    // is room for a single one, as all touches share the id 1.
    struct Tap {
        std::uint64_t endAt;
        double x, y;
    };
    std::optional<Tap> pending;
    // Makes the touch and writes it down with the same frame number, so that the replay delivers
    // it when the live run did. The script stores whole coordinates, so callers must pass whole
    // numbers; a fraction would be cut off in the script but not in the live touch, and the two
    // runs could differ.
    const auto touch = [&](platform::Engine& engine, const char* phase, double x, double y) {
        engine.input().touch(phase, x, y, 1);
        events.push_back("{\"frame\": " + std::to_string(engine.frameCount()) +
                         ", \"type\": \"touch\", \"phase\": \"" + phase +
                         "\", \"x\": " + std::to_string(static_cast<int>(x)) +
                         ", \"y\": " + std::to_string(static_cast<int>(y)) + ", \"id\": 1}");
    };
    // Puts the finger down now and leaves the lifting to the frame step, four frames later.
    const auto tapAt = [&](platform::Engine& engine, double x, double y) {
        touch(engine, "began", x, y);
        pending = Tap{engine.frameCount() + kTapLength, x, y};
    };
    // Rounds to whole numbers to suit touch(): a button from 200 to 281 has its middle at 240.5
    // and is tapped at 241, live and in the script alike.
    const auto centre = [](const platform::DisplayObject& o) {
        const auto b = o.contentBounds();
        return std::pair<double, double>{std::round((b.xMin + b.xMax) / 2),
                                         std::round((b.yMin + b.yMax) / 2)};
    };
    std::optional<std::uint64_t> lastMenuTap, seen;
    // The addresses of contents are kept for comparison and are not dereferenced.
    const void* seenContent = nullptr;
    std::vector<const void*> answered;  // each popup and overlay is answered once
    // Says yes the first time a content is asked about and marks it as answered in the same call.
    // It therefore belongs last in a condition, after the checks that the content is ready to be
    // touched.
    const auto firstAnswer = [&](const void* content) {
        if (std::find(answered.begin(), answered.end(), content) != answered.end()) return false;
        answered.push_back(content);
        return true;
    };
    (void)platform::runProgram(*parsed.options, ZAVRU_RESOURCE_DIR, [&](platform::Engine& engine) {
        game::runEntrySequence(engine);
        engine.addFrameStep(platform::FramePhase::Input, [&](double) {
            const std::uint64_t frame = engine.frameCount();
            // While a finger is down nothing else is looked at. The frame that lifts it returns
            // too, so the next touch begins at the earliest one frame later, and a popup that
            // opens under a held finger is noticed after the release.
            if (pending) {
                if (frame >= pending->endAt) {
                    touch(engine, "ended", pending->x, pending->y);
                    pending.reset();
                }
                return;
            }
            game::run::ScreenGame* scene = sceneOf(engine);
            // Until the game scene has a player, the same point is tapped once a second, which
            // carries the program through the screens before the run.
            if (!scene || !scene->game || !scene->game->player) {
                if (frame >= kFirstMenuTap && (!lastMenuTap || frame >= *lastMenuTap + kMenuTapEvery)) {
                    tapAt(engine, kMenuTapX, kMenuTapY);
                    lastMenuTap = frame;
                }
                return;
            }
            // This frame is the zero point for the flapping rhythm below.
            if (!out.runStart) {
                out.runStart = frame;
                return;
            }
            // The first touch starts the run a second in; from then on the finger flaps, down for 18
            // frames of every 40, while the chopper flies and nothing covers the run.
            const auto top = scene->contentStack->peekContent();
            // With the run starting at frame 1000, the finger goes down at 1060, lifts at 1078 and
            // goes down again at 1100. The first comparison has to stay in front: the frame
            // numbers are unsigned, and the subtraction would wrap round before frame 1060.
            if (frame >= *out.runStart + 60 && top.get() == scene->game.get() &&
                scene->game->player->gameObject_isAlive() && (frame - *out.runStart - 60) % 40 == 0) {
                touch(engine, "began", 300, 200);
                pending = Tap{frame + 18, 300, 200};
                return;
            }
            // A change of the top content restarts the settling time, so 45 frames are counted
            // from when this content was first noticed on top.
            if (top.get() != seenContent) {
                seenContent = top.get();
                seen = frame;
            }
            // The search for "OK!" at the end of this step also waits here, so the recorded frame
            // can be later than the one at which the button appeared.
            if (!seen || frame < *seen + kSettle) return;
            // firstAnswer() stands last because it marks the popup. Asked before active(), it
            // would mark a popup that is still arriving, and that popup would then not be touched
            // at all.
            if (const auto revive = std::dynamic_pointer_cast<game::run::PopupRevive>(top);
                revive && revive->active() && firstAnswer(revive.get())) {
                const double price = game::run::revivePrice(engine, revive->product);
                // The first offer is accepted with the green button, the second declined with the
                // red one. A third offer would be left alone, as both answers are already taken.
                if (!out.yes) {
                    out.firstOffer = *seen;
                    out.firstPrice = price;
                    out.yes = frame;
                    const auto [x, y] = centre(*revive->frame.greenButton);
                    tapAt(engine, x, y);
                } else if (!out.no) {
                    out.secondOffer = *seen;
                    out.secondPrice = price;
                    out.no = frame;
                    const auto [x, y] = centre(*revive->frame.redButton);
                    tapAt(engine, x, y);
                }
                return;
            }
            // The same order of checks as for the offer: the overlay is marked as answered once it
            // is active, and then its button is tapped.
            if (const auto overlay = std::dynamic_pointer_cast<game::run::ContentLevelUp>(top);
                overlay && overlay->active() && firstAnswer(overlay.get())) {
                out.levelUp = *seen;
                out.levelUpOk = frame;
                const auto [x, y] = centre(*overlay->okButton);
                tapAt(engine, x, y);
                return;
            }
            // The results can lie under the level-up overlay, so the three topmost contents are
            // searched and not just the top one.
            for (int i = 0; i < 3; ++i) {
                const auto results = std::dynamic_pointer_cast<game::run::ContentGameOverLevelWin>(
                    scene->contentStack->peekContent(-i));
                if (results && results->okButton->isVisible && !out.okShown) out.okShown = frame;
            }
            // Half a second more is played before quitting, so the recorded run goes a little
            // beyond the moment the replay looks at last.
            if (out.okShown && frame > *out.okShown + 30) engine.quit();
        });
    });
    out.script = "[\n";
    // JSON allows no comma after the last entry, so the last event gets a plain line end.
    for (std::size_t i = 0; i < events.size(); ++i)
        out.script += "  " + events[i] + (i + 1 < events.size() ? ",\n" : "\n");
    out.script += "]\n";
    return out;
}

// GoogleTest skips tests with the DISABLED_ prefix unless asked to run them too. Run it after a
// change that alters the course of the game: it plays the run afresh, prints the moments found and
// compares the new script with the committed one.
TEST(RunEndProgram, DISABLED_RecordTheReviveScript) {
    testing_support::TempDir dir;
    const Recorded r = record(dir);
    // These numbers are the source for the frame constants further down; a 0 means that the moment
    // was not reached. The casts match the format, since the type behind a 64-bit integer differs
    // between platforms.
    std::printf(
        "run %llu, offer %llu (price %g), yes %llu, offer %llu (price %g), no %llu, level up %llu, ok %llu\n",
        static_cast<unsigned long long>(r.runStart.value_or(0)),
        static_cast<unsigned long long>(r.firstOffer.value_or(0)), r.firstPrice,
        static_cast<unsigned long long>(r.yes.value_or(0)),
        static_cast<unsigned long long>(r.secondOffer.value_or(0)), r.secondPrice,
        static_cast<unsigned long long>(r.no.value_or(0)),
        static_cast<unsigned long long>(r.levelUp.value_or(0)),
        static_cast<unsigned long long>(r.okShown.value_or(0)));
    // ZAVRU_REVIVE_SCRIPT_OUT=<file> writes the script there, to commit it after a change of the run.
    if (const char* out = std::getenv("ZAVRU_REVIVE_SCRIPT_OUT")) std::ofstream(out) << r.script;
    // The file is read after the optional writing above, whose stream is closed at the end of its
    // statement. If the output path is the committed script itself, the comparison sees the new
    // text.
    const auto committed = platform::files::read(kScript);
    ASSERT_TRUE(committed);
    EXPECT_EQ(*committed, r.script) << "regenerate tests/e2e/scripts/revive.json from this run";
}

// The frames the replay is looked at, from the recorder's run of the committed script.
constexpr std::uint64_t kFirstOfferShown = 1269, kFlyingAgain = 1329, kSecondOfferShown = 2180,
                        kScoreCounting = 2315, kBarFilling = 2565, kLevelUpShown = 2625, kOkShown = 2900;

// What one replay gathers for the test to check afterwards. The starting values are those of a run
// that reached nothing, so a replay that breaks off early fails the checks.
struct Replay {
    std::vector<double> prices;      // of each revive offer, as shown
    std::vector<std::string> shown;  // what was on top at each looked-at frame
    bool chopperFlyingAgain = false;
    int gemsTaken = 0;
    mv::TablePtr results;  // the results' record
};

// The committed script played by the program in this process, with pictures of the moments above.
Replay replay(const testing_support::TempDir& dir) {
    Replay out;
    // The replay stops five frames after the last picture: 2900 + 5 = 2905 frames.
    const std::string documents = dir / "D", log = dir / "hits.jsonl", frames = std::to_string(kOkShown + 5);
    const std::vector<std::string_view> args = {"--headless", "--seed",          "1",     "--frames",
                                                frames,       "--input",         kScript, "--documents",
                                                documents,    "--analytics-log", log};
    const auto parsed = platform::parseCommandLine(args);
    EXPECT_TRUE(parsed.options) << parsed.error;
    if (!parsed.options) return out;
    // Remembers the offer last counted, as a popup stays on top for many frames but its price
    // belongs in the list once.
    const void* lastOffer = nullptr;
    // Counts gems through the game's own signal, because how many the chopper picks up is not
    // fixed in the test. The counter is captured by reference and outlives the program run below.
    mv::Value gemListener = [&out](mv::Args) {
        ++out.gemsTaken;
        return mv::Value();
    };
    (void)platform::runProgram(*parsed.options, ZAVRU_RESOURCE_DIR, [&](platform::Engine& engine) {
        game::runEntrySequence(engine);
        // The nested record spells out the two parts of the signal's name, first "kIngame", then
        // "gemCollected".
        mvlibrary::NotificationCentre::defaultCentre(engine)->registerListeners(
            mv::record({{"kIngame", mv::record({{"gemCollected", gemListener}})}}));
        engine.addFrameStep(platform::FramePhase::EnterFrame, [&](double) {
            game::run::ScreenGame* scene = sceneOf(engine);
            if (!scene || !scene->game) return;
            const auto top = scene->contentStack->peekContent();
            if (const auto revive = std::dynamic_pointer_cast<game::run::PopupRevive>(top);
                revive && revive.get() != lastOffer) {
                lastOffer = revive.get();
                out.prices.push_back(game::run::revivePrice(engine, revive->product));
            }
            // The record is taken again in every frame in which the results are found, and the
            // pointer kept here lets the test read it after the program has ended.
            if (const auto results = std::dynamic_pointer_cast<game::run::ContentGameOverLevelWin>(
                    scene->contentStack->peekContent(2)))
                out.results = results->params;
            const std::uint64_t frame = engine.frameCount();
            // The moments are listed in rising order, so the names are collected in the order in
            // which the test expects them.
            for (const std::uint64_t at : {kFirstOfferShown, kFlyingAgain, kSecondOfferShown, kScoreCounting,
                                           kBarFilling, kLevelUpShown, kOkShown}) {
                if (frame != at) continue;
                out.shown.push_back(top ? std::string(top->typeName()) : "-");
                if (at == kFlyingAgain)
                    out.chopperFlyingAgain = scene->game->player &&
                                             scene->game->player->gameObject_isAlive() &&
                                             scene->game->player->isVisible;
                // The picture is drawn by hand first, so that the screenshot shows this frame.
                engine.render();
                (void)engine.screenshot(dir / ("at-" + std::to_string(at) + ".png"));
                // The variable is a path prefix for copies to look at: with /tmp/r the first offer
                // is written to /tmp/r-1269.png.
                if (const char* keep = std::getenv("ZAVRU_KEEP_REVIVE"))
                    (void)engine.screenshot(std::string(keep) + "-" + std::to_string(at) + ".png");
            }
        });
    });
    return out;
}

// Gives -1 for a missing file, for text that is not JSON, for a document that is no table and for
// a missing key. The amounts compared with it are not negative, so a missing value cannot pass as
// a right one.
double number(const std::string& file, const char* key) {
    const auto text = platform::files::read(file);
    const auto doc = text ? mv::json::decode(*text) : std::nullopt;
    return doc && doc->isTable() ? doc->table()->number(key, -1) : -1;
}

TEST(RunEndProgram, TheCommittedScriptRevivesOnceDeclinesTheSecondOfferAndSettlesTheRun) {
    testing_support::TempDir dir;
    const Replay r = replay(dir);
    // The first revive costs one gem and the second offer asks for two. Two entries also mean that
    // no third offer came up.
    EXPECT_EQ(r.prices, (std::vector<double>{1, 2}));
    // One name for each of the seven looked-at frames: the offer at 1269, the run at 1329, the
    // second offer at 2180, the results at 2315 and 2565, the overlay at 2625 and the results
    // again at 2900.
    EXPECT_EQ(r.shown, (std::vector<std::string>{"PopupRevive", "Game", "PopupRevive",
                                                 "ContentGameOverLevelWin", "ContentGameOverLevelWin",
                                                 "ContentLevelUp", "ContentGameOverLevelWin"}));
    EXPECT_TRUE(r.chopperFlyingAgain);
    ASSERT_NE(r.results, nullptr);
    EXPECT_EQ(r.results->number("initialLevel"), 1);
    EXPECT_EQ(r.results->number("finalLevel"), 2);
    // Tables count from 1: the first row of the earned credits holds the collected coins and the
    // second the bonus, while the final score is in the second row of the scores.
    const double collected = r.results->table("earnedCredits")->table(1)->number("total");
    const double coinBonus = r.results->table("earnedCredits")->table(2)->number("total");
    const double total = r.results->table("scores")->table(2)->number("total");

    // The documents as the run left them: the first launch's 500 coins and 1 gem, the gem paid for the
    // revive, the gems taken, the run's coins and level 2's row (200 coins, 1 gem).
    EXPECT_EQ(number(dir / "D/MVCreditsFile.json", "kCreditSoftCurrency"), 500 + collected + coinBonus + 200);
    // The price of 2 from the second offer has no part in this sum, since that offer was declined.
    EXPECT_EQ(number(dir / "D/MVCreditsFile.json", "kCreditHardCurrency"), 1 - 1 + r.gemsTaken + 1);
    const auto settings = platform::files::read(dir / "D/MVSettingsFile.json");
    const auto decoded = settings ? mv::json::decode(*settings) : std::nullopt;
    ASSERT_TRUE(decoded && decoded->isTable());
    const mv::TablePtr best = decoded->table()
                                  ->table("kHighScoresSettingsKey")
                                  ->table("kHighScoreCategoryClassic")
                                  ->table("highScores");
    ASSERT_NE(best, nullptr);
    // The documents start out empty, so this run's total has to be the best score.
    EXPECT_EQ(best->get(1), mv::Value(total));
    EXPECT_EQ(decoded->table()->table("kDefaultSaveLevelManager")->number("currentLevel"), 2);
    const auto products = platform::files::read(dir / "D/MVProductsFile.json");
    const auto counts = products ? mv::json::decode(*products) : std::nullopt;
    ASSERT_TRUE(counts && counts->isTable());
    // The declined offer must not count as a purchase.
    EXPECT_EQ(counts->table()->table("kProductRevive")->number("purchaseCount"), 1);

    const auto hits = platform::files::read(dir / "hits.jsonl");
    ASSERT_TRUE(hits);
    // Each search starts where the last hit was found, so the four actions have to appear in this
    // order. If one is missing the position stays, and the others are still looked for.
    std::size_t at = 0;
    for (const char* action : {"Revive count this playthrough", "Finished at wave", "Finished with score",
                               "Finished with coins"}) {
        const std::size_t found = hits->find(action, at);
        EXPECT_NE(found, std::string::npos) << action << " after the one before";
        if (found != std::string::npos) at = found;
    }
}

// The same script through the program itself reaches the same documents.
TEST(RunEndProgram, TheProgramReplaysTheScriptToTheSameSettlement) {
    testing_support::TempDir dir;
    std::string output;
    // The program is given seconds, not frames: 2905 / 60 is written as 48.416667, which at 60
    // frames a second covers the same frames as the replay in process.
    ASSERT_EQ(testing_support::runProgram(ZAVRU_BINARY_DIR "/apps/zavru/zavru",
                                          std::string("--headless --seed 1 --seconds ") +
                                              std::to_string((kOkShown + 5) / 60.0) + " --input " + kScript +
                                              " --documents " + (dir / "P") + " --screenshot " +
                                              (dir / "ok.png"),
                                          output, dir),
              0)
        << output;
    // The second directory keeps the two runs apart, so neither starts from documents that the
    // other has written.
    testing_support::TempDir inProcess;
    (void)replay(inProcess);
    // The files are compared as text, so the same amounts written in another form or order would
    // fail too.
    for (const char* file : {"MVCreditsFile.json", "MVProductsFile.json"}) {
        const auto a = platform::files::read(dir / (std::string("P/") + file));
        const auto b = platform::files::read(inProcess / (std::string("D/") + file));
        ASSERT_TRUE(a && b) << file;
        EXPECT_EQ(*a, *b) << file;
    }
}

// The way in and the first touch of the committed script, then a tap on the pause button and one on
// "Resume".
TEST(RunEndProgram, ThePauseButtonOpensThePausePopupAndResumeReturnsToTheRun) {
    testing_support::TempDir dir;
    const auto committed = platform::files::read(kScript);
    ASSERT_TRUE(committed);
    const auto events = mv::json::decode(*committed);
    ASSERT_TRUE(events && events->isTable());
    std::string script = "[\n";
    // Events from frame 500 on are dropped, which keeps the way in and leaves the rest of the run
    // to the taps added below. Each kept event ends with a comma because more always follow.
    for (const mv::Value& e : events->table()->items())
        if (e.table()->number("frame") < 500) script += mv::json::encode(e) + ",\n";
    // Writes a tap as two events, the finger down and four frames later up again, without a comma
    // at the end, so the caller joins taps and closes the list.
    const auto tap = [](int frame, int x, int y) {
        return "{\"frame\": " + std::to_string(frame) +
               ", \"type\": \"touch\", \"phase\": \"began\", \"x\": " + std::to_string(x) +
               ", \"y\": " + std::to_string(y) + ", \"id\": 1},\n{\"frame\": " + std::to_string(frame + 4) +
               ", \"type\": \"touch\", \"phase\": \"ended\", \"x\": " + std::to_string(x) +
               ", \"y\": " + std::to_string(y) + ", \"id\": 1}";
    };
    // The pause button is tapped at 600 and "Resume" at 660. The checks lie between these: at 590
    // before the pause, at 650 with the popup settled and at 710 after the return.
    script += tap(600, 460, 20) + ",\n" + tap(660, 240, 155) + "\n]\n";
    const std::string scriptFile = dir / "pause.json", documents = dir / "D";
    // The stream is a temporary and closes at the end of this statement, so the script is complete
    // on disk before the program opens it.
    std::ofstream(scriptFile) << script;
    const std::vector<std::string_view> args = {"--headless", "--seed",   "1",           "--frames", "720",
                                                "--input",    scriptFile, "--documents", documents};
    const auto parsed = platform::parseCommandLine(args);
    ASSERT_TRUE(parsed.options) << parsed.error;
    std::vector<std::string> lines;
    bool runningBefore = false, pausedInPopup = false, runningAfter = false;
    (void)platform::runProgram(*parsed.options, ZAVRU_RESOURCE_DIR, [&](platform::Engine& engine) {
        game::runEntrySequence(engine);
        engine.addFrameStep(platform::FramePhase::EnterFrame, [&](double) {
            game::run::ScreenGame* scene = sceneOf(engine);
            if (!scene || !scene->game) return;
            const std::uint64_t frame = engine.frameCount();
            const auto top = scene->contentStack->peekContent();
            if (frame == 590) runningBefore = engine.physics().isRunning();
            if (frame == 650) {
                // If another content is on top the list of lines stays empty, and the comparison
                // after the run fails.
                if (const auto popup = std::dynamic_pointer_cast<game::run::PopupPause>(top))
                    for (const auto& t : {popup->frame.title, popup->frame.greenText, popup->frame.redText})
                        lines.push_back(t->text());
                pausedInPopup = !engine.physics().isRunning();
                engine.render();
                if (const char* keep = std::getenv("ZAVRU_KEEP_REVIVE"))
                    (void)engine.screenshot(std::string(keep) + "-paused.png");
            }
            // Being back means three things at once: the world runs, the game itself is the top
            // content again and the chopper is visible.
            if (frame == 710)
                runningAfter =
                    engine.physics().isRunning() && top == scene->game && scene->game->player->isVisible;
        });
    });
    EXPECT_TRUE(runningBefore);
    EXPECT_EQ(lines, (std::vector<std::string>{"Paused.", "Resume", "Quit"}));
    EXPECT_TRUE(pausedInPopup);
    EXPECT_TRUE(runningAfter) << "back in the run";
}

// The committed script's events before `untilFrame`, followed by `more` (already written events).
std::string scriptBefore(std::uint64_t untilFrame, const std::string& more) {
    // The limit is exclusive: an event at exactly that frame is left out. Kept events all end with
    // a comma, so the added text must not be empty or the list would not be valid JSON. A limit
    // that falls inside a tap keeps its beginning but loses its end. If the script cannot be read,
    // just the added events are left.
    const auto committed = platform::files::read(kScript);
    const auto events = committed ? mv::json::decode(*committed) : std::nullopt;
    std::string script = "[\n";
    if (events && events->isTable())
        for (const mv::Value& e : events->table()->items())
            if (e.table()->number("frame") < static_cast<double>(untilFrame))
                script += mv::json::encode(e) + ",\n";
    return script + more + "\n]\n";
}

// Two events without a comma after the second, so that several taps can be joined and the last one
// can close the script.
std::string tapAt(std::uint64_t frame, int x, int y) {
    return "{\"frame\": " + std::to_string(frame) +
           ", \"type\": \"touch\", \"phase\": \"began\", \"x\": " + std::to_string(x) +
           ", \"y\": " + std::to_string(y) + ", \"id\": 1},\n{\"frame\": " + std::to_string(frame + 4) +
           ", \"type\": \"touch\", \"phase\": \"ended\", \"x\": " + std::to_string(x) +
           ", \"y\": " + std::to_string(y) + ", \"id\": 1}";
}

// Runs a script for `frames` with an analytics log; `step` runs at every EnterFrame of the game scene.
void runScript(const testing_support::TempDir& dir, const std::string& script, std::uint64_t frames,
               const std::function<void(platform::Engine&)>& before,
               const std::function<void(platform::Engine&, game::run::ScreenGame&)>& step) {
    // The views in the argument list point into these strings, so they are kept as named locals.
    const std::string scriptFile = dir / "script.json", documents = dir / "D", log = dir / "hits.jsonl",
                      count = std::to_string(frames);
    std::ofstream(scriptFile) << script;
    const std::vector<std::string_view> args = {"--headless", "--seed",          "1",        "--frames",
                                                count,        "--input",         scriptFile, "--documents",
                                                documents,    "--analytics-log", log};
    const auto parsed = platform::parseCommandLine(args);
    // A failed ASSERT returns from this helper and not from the test, whose own checks then run on
    // their starting values.
    ASSERT_TRUE(parsed.options) << parsed.error;
    (void)platform::runProgram(*parsed.options, ZAVRU_RESOURCE_DIR, [&](platform::Engine& engine) {
        game::runEntrySequence(engine);
        // The hook may be empty. It runs after the start-up and before the first frame step of the
        // test is added, which makes it the place for credits and listeners.
        if (before) before(engine);
        engine.addFrameStep(platform::FramePhase::EnterFrame, [&](double) {
            if (game::run::ScreenGame* scene = sceneOf(engine); scene && scene->game) step(engine, *scene);
        });
    });
}

// Until frame 2140 this is the committed run. Then the second offer, on screen by 2180, is
// accepted at 2195, the pause button is tapped at 2255 and "Quit" at 2315. The run goes on to
// 2385, which leaves 70 frames for the change of scene.
TEST(RunEndProgram, QuitAfterTwoPaidRevivesKeepsTheGemsAndSettlesNothing) {
    testing_support::TempDir dir;
    // The first offer is taken by the script; the second too (green), then pause and Quit (red).
    const std::string script = scriptBefore(2140, tapAt(2195, 240, 155) + ",\n" + tapAt(2255, 460, 20) +
                                                      ",\n" + tapAt(2315, 240, 212));
    int revives = -1, gemsTaken = 0;
    bool sawPause = false, exited = false;
    std::optional<std::uint64_t> exitFrame, preGameFrame;
    std::string sceneAtExit;
    // The listener gets no engine passed to it, so it reaches the engine through this pointer,
    // which stays null until the set-up below fills it in.
    platform::Engine* running = nullptr;
    mv::Value gemListener = [&gemsTaken](mv::Args) {
        ++gemsTaken;
        return mv::Value();
    };
    mv::Value exitListener = [&](mv::Args) {
        exited = true;
        // Just the first signal is noted. The scene's name is read inside the signal, to show that
        // the game scene is still the current one at that moment.
        if (running && !exitFrame) {
            exitFrame = running->frameCount();
            sceneAtExit = running->scenes().currentSceneName();
        }
        return mv::Value();
    };
    // Four gems are added to the one from the first launch, so that the second revive at a price
    // of 2 can be paid whatever the chopper picks up on its way.
    runScript(
        dir, script, 2385,
        [&](platform::Engine& engine) {
            (void)mvlibrary::MVCredits::of(engine)->addCredits("kCreditHardCurrency", 4);
            const auto centre = mvlibrary::NotificationCentre::defaultCentre(engine);
            centre->registerListeners(mv::record({{"kIngame", mv::record({{"gemCollected", gemListener}})}}));
            centre->registerListener("kExitGame", exitListener);
            running = &engine;
            // This needs a frame step of its own, because the step given to runScript() is called
            // while the game scene is open and would miss the pre-game screen.
            engine.addFrameStep(platform::FramePhase::EnterFrame, [&engine, &preGameFrame](double) {
                if (!preGameFrame &&
                    engine.scenes().currentSceneName() == "Screens.ScreenPreGame.ScreenPreGame")
                    preGameFrame = engine.frameCount();
            });
        },
        [&](platform::Engine&, game::run::ScreenGame& scene) {
            // The value is overwritten in each frame, so the count from the last frame of the game
            // scene remains.
            revives = scene.game->reviveCount;
            if (std::dynamic_pointer_cast<game::run::PopupPause>(scene.contentStack->peekContent()))
                sawPause = true;
        });
    EXPECT_EQ(revives, 2);
    EXPECT_TRUE(sawPause);
    EXPECT_TRUE(exited);
    // Both frames are checked before they are read below, as an empty optional must not be
    // dereferenced.
    ASSERT_TRUE(exitFrame && preGameFrame);
    EXPECT_EQ(sceneAtExit, "Screens.ScreenGame.ScreenGame") << "no scene change inside the signal";
    EXPECT_GE(*preGameFrame, *exitFrame) << "Quit leads to the pre-game screen";
    // 1 + 4 gems, 1 and 2 paid, the taken ones credited when taken.
    EXPECT_EQ(number(dir / "D/MVCreditsFile.json", "kCreditHardCurrency"), 5 - 1 - 2 + gemsTaken);
    EXPECT_EQ(number(dir / "D/MVCreditsFile.json", "kCreditSoftCurrency"), 500) << "no coins credited";
    const auto settings = platform::files::read(dir / "D/MVSettingsFile.json");
    ASSERT_TRUE(settings);
    // The fresh settings file gets this key with the first recorded score, so its absence from the
    // whole text shows that the quit run left none.
    EXPECT_EQ(settings->find("kHighScoresSettingsKey"), std::string::npos) << "no score recorded";
    const auto hits = platform::files::read(dir / "hits.jsonl");
    ASSERT_TRUE(hits);
    EXPECT_EQ(hits->find("Endgame"), std::string::npos);
}

TEST(RunEndProgram, ASuspendInTheClosingFadeOpensThePausePopupAndQuitKeepsTheSettlement) {
    testing_support::TempDir dir;
    // Declined at 2195 as in the script; the closing fade runs from about 2210 for a second.
    const std::string script = scriptBefore(2225, "{\"frame\": 2225, \"type\": \"system\", \"name\": "
                                                  "\"applicationSuspend\"},\n" +
                                                      tapAt(2285, 240, 212));
    bool pauseOverFade = false, resultsShown = false;
    // The suspend comes at frame 2225, about 15 frames into the fade, and "Quit" is tapped at 2285
    // in the popup that it opens.
    runScript(dir, script, 2385, {}, [&](platform::Engine&, game::run::ScreenGame& scene) {
        const auto top = scene.contentStack->peekContent();
        if (std::dynamic_pointer_cast<game::run::PopupPause>(top) && scene.game->finishing)
            pauseOverFade = true;
        // The results could lie beneath the pause popup, so four contents from the top down are
        // searched in each frame, and one sighting is enough to set the flag.
        for (int i = 0; i < 4; ++i)
            if (std::dynamic_pointer_cast<game::run::ContentGameOverLevelWin>(
                    scene.contentStack->peekContent(-i)))
                resultsShown = true;
    });
    EXPECT_TRUE(pauseOverFade);
    EXPECT_FALSE(resultsShown) << "Quit leaves before the fade ends";
    // The settlement of the script's run: at least level 2's 200 coins beyond the first 500.
    EXPECT_GE(number(dir / "D/MVCreditsFile.json", "kCreditSoftCurrency"), 700);
    const auto hits = platform::files::read(dir / "hits.jsonl");
    ASSERT_TRUE(hits);
    // The replay test finds this hit as the last of the settlement's four, so the settlement had
    // got that far although the run was left during the fade.
    EXPECT_NE(hits->find("Finished with coins"), std::string::npos);
}

TEST(RunEndProgram, APauseInTheSecondAfterTheLossDelaysTheOffer) {
    testing_support::TempDir dir;
    // The chopper goes down about frame 1200 (the script's offer opens at 1260); a suspend in that
    // second opens the pause popup, and "Resume" is pressed at 1254.
    const std::string script =
        scriptBefore(1189, "{\"frame\": 1194, \"type\": \"system\", \"name\": \"applicationSuspend\"},\n" +
                               tapAt(1254, 240, 155));
    std::optional<std::uint64_t> down, offer;
    runScript(dir, script, 1430, {}, [&](platform::Engine& engine, game::run::ScreenGame& scene) {
        // Keeps the first frame in which the chopper is not alive; later frames do not move it.
        if (!down && scene.game->player && !scene.game->player->gameObject_isAlive())
            down = engine.frameCount();
        if (!offer && std::dynamic_pointer_cast<game::run::PopupRevive>(scene.contentStack->peekContent()))
            offer = engine.frameCount();
    });
    ASSERT_TRUE(down && offer);
    ASSERT_LT(*down, 1194u) << "the suspend falls in the second after the loss";
    // Together with the check above this places the suspend within 60 frames after the loss.
    // Outside that second the offer would not be pending, and the limits below would test nothing.
    ASSERT_GE(*down + 60, 1194u);
    // A second of run time: the paused frames (1194 to about 1264) do not count.
    EXPECT_GE(*offer, *down + 60 + 60) << "down at " << *down;
    // With the loss at 1190 the offer is due after 60 frames of run time plus about 70 paused
    // ones, near 1320; the limits then allow 1310 to 1340. Without the pause it would have come
    // near 1250.
    EXPECT_LE(*offer, *down + 60 + 90) << "down at " << *down;
}

TEST(RunEndProgram, ARevivedChopperIsInvulnerableAndFallsUntilTheNextTouch) {
    testing_support::TempDir dir;
    // The script's own answer and all its later flaps are cut off at 1284, and one tap on the
    // green button takes their place. It lifts at 1288, so no finger is down at 1309 or 1349.
    const std::string script = scriptBefore(1284, tapAt(1284, 240, 155));
    bool invulnerableAfter = false;
    std::string input;
    double yAt1309 = 0, yAt1349 = 0;
    runScript(dir, script, 1360, {}, [&](platform::Engine& engine, game::run::ScreenGame& scene) {
        const auto& p = scene.game->player;
        if (!p) return;
        // This is 21 frames after the finger has lifted, and the height is taken again 40 frames
        // later.
        if (engine.frameCount() == 1309) {
            invulnerableAfter = p->gameObject_isAlive() && p->invulnerable;
            input = scene.game->inputManager->currentInput->input;
            yAt1309 = p->y;
        }
        if (engine.frameCount() == 1349) yAt1349 = p->y;
    });
    EXPECT_TRUE(invulnerableAfter);
    EXPECT_EQ(input, "isReleased") << "the finger that answered the offer is not held";
    // It went down at the bottom of the screen: falling, it stays there rather than climbing.
    EXPECT_GE(yAt1349, yAt1309 - 0.5);
}

}  // namespace
