/*
 * Runs the results screen of a finished run on a real engine, frame by frame, and checks its
 * timing, end values, layout, level overlays, shops and purchase button. ResultsTest pushes the
 * screen with made-up run figures and counts two outside signals, the callback at black and the
 * exit notification. SequenceTest adds a Timeline that notes when conditions first hold, so that
 * gaps between steps can be compared with their planned lengths. The screen must be opened before
 * the conditions are set up, because they hold on to that screen, and both must come before the
 * frames are run.
 */
#include "game/run/end/ContentGameOverLevelWin.h"

#include "EndRig.h"
#include "game/common/ContentShop/ContentShop.h"
#include "game/common/CreditButton/CreditButton.h"
#include "game/run/end/ContentLevelUp.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "support/Picture.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using end_rig::EndRig;
using game::run::ContentGameOverLevelWin;
using Step = ContentGameOverLevelWin::Step;

// For scores the total is cumulative, 100 and then 105. For credits the two totals stand apart, 7
// coins earned and 5 of bonus, and the tests expect them in two separate texts.
mv::TablePtr scoreStep(double total, const char* label) {
    return mv::record({{"total", total}, {"label", label}});
}

// Score 100 with a bonus of 5, a new best, 7 and 5 coins; levels as given.
mv::TablePtr paramsOf(int initialLevel, int finalLevel) {
    // The old best of 40 lies below the new 105, so the high score has something to count. The
    // "highStart" condition relies on that 40.
    return mv::record({{"initialScore", 0},
                       {"scores", mv::list({scoreStep(100, "+100"), scoreStep(105, "+5")})},
                       {"previousHighScore", 40},
                       {"currentHighScore", 105},
                       {"earnedCredits", mv::list({scoreStep(7, "+7"), scoreStep(5, "+5")})},
                       {"initialLevel", initialLevel},
                       {"initialExpFraction", 0.2},
                       {"finalLevel", finalLevel},
                       {"finalExpFraction", 0.55},
                       {"unlockedInThisPlaythrough", mv::table()}});
}

// The rig is declared first and so destroyed last: the engine is still there when the destructor
// deregisters the listener and when the pointer to the screen is released.
struct ResultsTest : ::testing::Test {
    EndRig rig;
    std::shared_ptr<ContentGameOverLevelWin> results;
    int blackCalls = 0, exits = 0;
    double clock = 0;  // ms since the push, as the frames have run
    // Kept as a member so that deregistering passes the very value that was registered.
    mv::Value exitListener = [this](mv::Args) {
        ++exits;
        return mv::Value();
    };

    ResultsTest() {
        mvlibrary::NotificationCentre::defaultCentre(rig.engine)->registerListener("kExitGame", exitListener);
    }
    ~ResultsTest() override {
        mvlibrary::NotificationCentre::defaultCentre(rig.engine)->deregister("kExitGame", exitListener);
    }

    // Pushes the screen by its module name, as the game's stack does, with a callback that counts
    // how often the screen reports black.
    void open(const mv::TablePtr& params) {
        const mv::Value callback = [this](mv::Args) {
            ++blackCalls;
            return mv::Value();
        };
        const mv::Value args[] = {mv::Value(params), callback};
        rig.stack->pushContentAndStart(mv::Value("Screens.ContentGameOverLevelWin.ContentGameOverLevelWin"),
                                       mv::Args(args, 2));
        // Right after the push the opening fade is the top content, so the screen is looked up one
        // place below it.
        results = std::dynamic_pointer_cast<ContentGameOverLevelWin>(rig.stack->peekContent(-1));
        ASSERT_NE(results, nullptr) << "under its opening fade";
    }
    // Runs frames until `ms` after the push.
    void until(double ms) {
        // Goes past the wanted time by less than one frame. The clock follows the frames counted
        // here and in runUntilWaiting; rig.wait and rig.tap run frames without moving it.
        while (clock < ms) {
            rig.engine.runFrame();
            clock += 1000.0 / 60;
        }
    }
    // Gives null when the top content is something else, so the result also tells whether an
    // overlay is showing.
    std::shared_ptr<game::run::ContentLevelUp> overlayOnTop() {
        return std::dynamic_pointer_cast<game::run::ContentLevelUp>(rig.stack->peekContent());
    }
};

// The first moment (ms after the push) at which each watched condition held, frame by frame.
struct Timeline {
    std::vector<std::pair<std::string, std::function<bool()>>> watched;
    std::map<std::string, double> at;
    void watch(const std::string& name, std::function<bool()> condition) {
        watched.emplace_back(name, condition);
    }
    // A moment once noted is kept and its condition is not asked again. "total100" therefore keeps
    // its time after the total has moved on to 105.
    void look(double now) {
        for (const auto& [name, condition] : watched)
            if (!at.count(name) && condition()) at[name] = now;
    }
    // The -1 for a moment that was not seen lies below the lower limits of expectGap, for example
    // 183 for a planned 200 ms, so the check fails there.
    double gap(const std::string& from, const std::string& to) const {
        if (!at.count(from) || !at.count(to)) return -1;
        return at.at(to) - at.at(from);
    }
};

// A frame is 16.7 ms; each continuation may wait for the next one.
constexpr double kFrameSlack = 40;

struct SequenceTest : ResultsTest {
    Timeline line;
    // Call this after open: the pointer is copied here, and the copies keep the screen readable
    // even once it has left the stack.
    void watchAll() {
        const auto r = results;
        line.watch("black", [this] { return blackCalls == 1; });
        line.watch("scorePopped", [r] { return r->scoreLine->alpha == 1; });
        line.watch("total100", [r] { return r->totalText->value == 100; });
        line.watch("bonusPopStart", [r] { return r->bonusLine->alpha > 0; });
        line.watch("bonusPopped", [r] { return r->bonusLine->alpha == 1; });
        line.watch("total105", [r] { return r->totalText->value == 105; });
        // The first value above the old best of 40 marks the start of the count, whereas "high105"
        // marks its end.
        line.watch("highStart", [r] { return r->highScoreText->value > 40; });
        line.watch("high105", [r] { return r->highScoreText->value == 105; });
        line.watch("experience", [r] { return r->step() == Step::Experience; });
        line.watch("coinsPopStart", [r] { return r->coinsLine->alpha > 0; });
        line.watch("coins7", [r] { return r->coinsText->value == 7; });
        line.watch("coinBonus5", [r] { return r->coinBonusText->value == 5; });
        line.watch("okShown", [r] { return r->okButton->isVisible; });
        line.watch("okFull", [r] { return r->okButton->alpha == 1; });
        line.watch("waiting", [r] { return r->step() == Step::Waiting; });
    }
    // With `skipAt`, a tap where "OK!" will stand at that moment: the button is not there yet, so the
    // touch falls on the sky.
    void runUntilWaiting(double skipAt = -1) {
        // The guard stops a stuck sequence after 1200 frames, about 20 seconds, so that the test
        // fails instead of hanging.
        for (int guard = 0; guard < 1200 && results->step() != Step::Waiting; ++guard) {
            // Asking skipping() limits this to one tap, as the condition turns false once the tap
            // has been taken.
            if (skipAt >= 0 && clock >= skipAt && !results->skipping()) {
                rig.tap(*results->okButton);
                // The tap ran two frames of its own, which have to be added by hand or later
                // moments would be noted too early.
                clock += 2000.0 / 60;
                EXPECT_EQ(exits, 0) << "OK! is dead before the last step";
            }
            rig.engine.runFrame();
            clock += 1000.0 / 60;
            line.look(clock);
        }
        line.look(clock);
    }
    // A gap seen from frames: a start shows one frame late at most.
    void expectGap(const char* from, const char* to, double ms, double slack = kFrameSlack) {
        const double gap = line.gap(from, to);
        // A planned 500 ms passes from 483 to 540. With the doubled slack, 800 ms passes from 783
        // to 880, which leaves room for two continuations in a row.
        EXPECT_GE(gap, ms - 17) << from << " to " << to;
        EXPECT_LE(gap, ms + slack) << from << " to " << to;
    }
};

// Plays the sequence untouched, then leaves by "OK!". Both the gaps and the resting values matter:
// a count that ended on a rounded or overshot number would fail the exact comparisons.
TEST_F(SequenceTest, TheStepsRunAtTheirTimingsAndEndOnExactValues) {
    open(paramsOf(1, 1));
    watchAll();
    runUntilWaiting();
    // A moment that was not seen reads as 0 here, which is outside the allowed 160 to 240.
    EXPECT_NEAR(line.at["black"], 200, kFrameSlack);
    // The fade clears at 400: the score line pops in for 200 ms, the total counts for 500 ms.
    EXPECT_NEAR(line.at["scorePopped"], 600, kFrameSlack);
    expectGap("scorePopped", "total100", 500);
    expectGap("total100", "bonusPopStart", 500);
    expectGap("bonusPopStart", "bonusPopped", 200);
    expectGap("bonusPopped", "total105", 500);
    // A line's pause of 500, then the step's pause of 300.
    expectGap("total105", "highStart", 800, 2 * kFrameSlack);
    expectGap("highStart", "high105", 500);
    expectGap("high105", "experience", 800, 2 * kFrameSlack);
    // The bar's 500 ms and the step's pause.
    expectGap("experience", "coinsPopStart", 800, 2 * kFrameSlack);
    expectGap("okShown", "okFull", 200);
    expectGap("okFull", "waiting", 300);
    EXPECT_EQ(results->totalText->value, 105);
    EXPECT_EQ(results->highScoreText->value, 105);
    // The bar's value is optional; -1 stands in for a missing one, so that it cannot pass as a
    // fraction.
    EXPECT_DOUBLE_EQ(results->expBar->value.value_or(-1), 0.55);
    EXPECT_EQ(results->coinsText->value, 7);
    EXPECT_EQ(results->coinBonusText->value, 5);
    EXPECT_EQ(overlayOnTop(), nullptr) << "no level gained, no overlay";
    EXPECT_EQ(exits, 0);

    rig.tap(*results->okButton);
    // With the waits rounded up to whole frames, the exit must come within about 333 ms of the
    // release, and the stack must be empty after about 650 ms.
    rig.wait(300);
    EXPECT_EQ(exits, 1) << "at black after OK";
    rig.wait(300);
    EXPECT_TRUE(rig.stack->isEmpty());
}

TEST_F(SequenceTest, ASkipCutsPopInsAndPausesToThirtyMillisecondsButNotCountUps) {
    open(paramsOf(1, 1));
    watchAll();
    // 700 ms falls inside the first count-up, which runs from about 600 to 1100. No watched
    // condition is due to change during the frames the tap takes, and the count is caught in
    // progress.
    runUntilWaiting(700);
    ASSERT_TRUE(results->skipping());
    // The count was under way when the tap came and still has to take its full 500 ms.
    expectGap("scorePopped", "total100", 500);
    EXPECT_LE(line.gap("total100", "bonusPopStart"), 30 + kFrameSlack) << "the pause was cut short";
    EXPECT_LE(line.gap("bonusPopStart", "bonusPopped"), 30 + kFrameSlack) << "so was the pop-in";
    expectGap("bonusPopped", "total105", 500);
    // Two pauses lie in this gap, the line's and the step's. Unhurried they make 800 ms; here both
    // together must fit into 70.
    EXPECT_LE(line.gap("total105", "highStart"), 30 + kFrameSlack);
    expectGap("highStart", "high105", 500);
    EXPECT_LE(line.gap("high105", "experience"), 30 + kFrameSlack);
    // The bar is not hurried.
    expectGap("experience", "coinsPopStart", 500, 30 + kFrameSlack);
    EXPECT_LE(line.gap("okShown", "okFull"), 30 + kFrameSlack);
    EXPECT_EQ(results->totalText->value, 105);
    EXPECT_EQ(results->highScoreText->value, 105);
    EXPECT_EQ(results->coinsText->value, 7);
    EXPECT_EQ(results->coinBonusText->value, 5);
}

TEST_F(ResultsTest, TheTotalAndTheHighScoreStandInsideTheBarFrameClearOfTheBar) {
    // The bounds are read without running a frame in between, so the layout has to stand as soon
    // as the screen is pushed.
    open(paramsOf(1, 1));
    const auto s = mvlibrary::screen::currentScreen(rig.engine);
    // The bar frame (56 high, at 1.25) is centred on the screen; its rim takes about 4 units.
    const double frameTop = s.centerY - 56 * 1.25 / 2 + 4, frameBottom = s.centerY + 56 * 1.25 / 2 - 4;
    // The frame is 70 units high on screen, 35 either side of the centre; less the rim that leaves
    // 31. The total has to fit between that line and the bar's top, the high score between the
    // bar's bottom and the lower line.
    const platform::Bounds total = results->totalText->contentBounds();
    const platform::Bounds high = results->highScoreText->contentBounds();
    const platform::Bounds bar = results->expBar->contentBounds();
    EXPECT_NEAR((bar.yMin + bar.yMax) / 2, s.centerY, 0.5) << "the bar is centred";
    EXPECT_GE(total.yMin, frameTop) << "the total on the frame's top line";
    EXPECT_LE(total.yMax, bar.yMin);
    EXPECT_GE(high.yMin, bar.yMax);
    EXPECT_LE(high.yMax, frameBottom);
}

// Seen on screen once every line is in: the titles' letters start on one column and the amounts' end
// on another, both clear of the bar frame's rim, and the bar's ends lie on the frame's, not beyond.
TEST_F(SequenceTest, TitlesAndAmountsKeepTheirColumnsInsideTheFrameAndTheBarEndsOnIt) {
    open(paramsOf(1, 1));
    // The skip merely shortens the wait; the picture is taken once the sequence rests.
    runUntilWaiting(700);
    ASSERT_EQ(results->step(), Step::Waiting);
    const std::string path = rig.documents + "/results.png";
    ASSERT_TRUE(rig.engine.screenshot(path));
    const testing_support::Picture picture(path);
    ASSERT_NE(picture.surface, nullptr);
    const auto s = mvlibrary::screen::currentScreen(rig.engine);
    // Pixels per content unit. The two helpers below turn content positions into pixel columns and
    // rows, cutting off fractions.
    const double scale = picture.surface->w / s.screenWidth;
    const auto px = [&](double x) { return static_cast<int>((x - s.screenLeft) * scale); };
    const auto py = [&](double y) { return static_cast<int>((y - s.screenTop) * scale); };
    // White or yellow letters (not their black shadow, nor the box's light rim); the first and last
    // such column of a line.
    const auto lettering = [](SDL_Color c) { return c.r > 200 && c.g > 180 && (c.b > 220 || c.b < 80); };
    // The band of a line is its text's whole height, so every letter's top and bottom count.
    const auto edges = [&](const platform::DisplayObject& line) {
        const platform::Bounds b = line.contentBounds();
        // The ends start out reversed, so that the first lettered column found sets both of them.
        std::pair<double, double> out{1e9, -1e9};
        // The scan reaches 110 units either side, beyond the frame's inner edge at 91.25, so
        // letters that ran over the rim would be found too.
        for (int x = px(s.centerX - 110); x < px(s.centerX + 110); ++x)
            if (picture.count(x, py(b.yMin), x + 1, py(b.yMax) + 1, lettering) > 0) {
                out.first = std::min(out.first, x / scale + s.screenLeft);
                // A column covers the space from x to x + 1, so the right edge is taken from its
                // far side.
                out.second = std::max(out.second, (x + 1) / scale + s.screenLeft);
            }
        return out;
    };
    const double frameInner = 91.25;  // the rim's inner edge, either side of the centre
    const struct {
        const char* line;
        const platform::DisplayObject& text;
        bool amount;  // the coin lines end in their coin
    } lines[] = {{"score", *results->scoreLine, true},  {"bonus", *results->bonusLine, true},
                 {"total", *results->totalText, true},  {"highscore", *results->highScoreText, true},
                 {"coins", *results->coinsLine, false}, {"coin bonus", *results->coinBonusLine, false}};
    // The score line sets both columns, and the other lines are measured against it.
    const auto first = edges(lines[0].text);
    for (const auto& l : lines) {
        const auto [x0, x1] = edges(l.text);
        EXPECT_NEAR(x0, first.first, 0.5) << l.line << ": the title's left edge";
        EXPECT_GT(x0, s.centerX - frameInner + 1) << l.line;
        if (!l.amount) continue;
        // A larger size ends its last letter with a wider gap and a longer shadow.
        EXPECT_NEAR(x1, first.second, 1.5) << l.line << ": the amount's right edge";
        EXPECT_LT(x1, s.centerX + frameInner - 1) << l.line;
    }
    // Just outside the frame's ends, the bar's row shows the box as the rows above it do.
    for (const double x : {s.centerX - 96, s.centerX + 96}) {
        // 96 units from the centre is 4.75 beyond the rim's inner edge. A bar sticking out there
        // would colour this pixel differently from the one 20 units higher.
        const SDL_Color onBar = picture.at(px(x), py(s.centerY)),
                        above = picture.at(px(x), py(s.centerY - 20));
        EXPECT_EQ(std::tuple(onBar.r, onBar.g, onBar.b), std::tuple(above.r, above.g, above.b))
            << x - s.centerX;
    }
}

// Going from level 1 to 3 must fill the bar twice and show the overlays for 2 and 3, the second
// after the first has been closed.
TEST_F(ResultsTest, TwoLevelsShowTwoOverlaysInTurn) {
    open(paramsOf(1, 3));
    std::vector<int> levelsShown;
    std::shared_ptr<game::run::ContentLevelUp> last;
    for (int guard = 0; guard < 2000 && results->step() != Step::Waiting; ++guard) {
        rig.frames(1);
        const auto overlay = overlayOnTop();
        // An overlay stays on top for many frames, so it is compared with the last one handled.
        // Holding that pointer also keeps its address from being reused by the next overlay.
        if (overlay && overlay != last && overlay->active()) {
            last = overlay;
            levelsShown.push_back(overlay->level);
            EXPECT_EQ(results->shownLevel(), overlay->level);
            EXPECT_EQ(results->expBar->value.value_or(-1), 1) << "the bar filled first";
            // The overlay takes touches once its box has arrived, so "OK!" is tapped after that.
            rig.wait(800);
            rig.tap(*overlay->okButton);
            rig.wait(100);
            EXPECT_EQ(overlayOnTop(), overlay) << "closing, 400 ms";
        }
    }
    EXPECT_EQ(levelsShown, (std::vector<int>{2, 3}));
    EXPECT_EQ(results->step(), Step::Waiting);
    EXPECT_DOUBLE_EQ(results->expBar->value.value_or(-1), 0.55);
}

TEST_F(ResultsTest, SlidingOffRemoveAdsBuysNothingAndATapBuysIt) {
    open(paramsOf(1, 1));
    // The opening fade has cleared by about 400 ms, so touches can reach the button.
    until(500);
    const auto s = mvlibrary::screen::currentScreen(rig.engine);
    EXPECT_EQ(results->removeAdsButton->x, s.screenLeft + 9);
    const auto b = results->removeAdsInner->contentBounds();
    // Measured at rest. The same point serves for the second tap, because the button has returned
    // to its place by then.
    const double x = (b.xMin + b.xMax) / 2, y = (b.yMin + b.yMax) / 2;
    rig.engine.input().touch("began", x, y);
    rig.frames(1);
    EXPECT_EQ(results->removeAdsButton->x, s.screenLeft - 1) << "pressed in";
    // The finger moves far off the button while still down, which must release the pressed look at
    // once, before the touch ends.
    rig.engine.input().touch("moved", x + 150, y - 100);
    rig.frames(1);
    EXPECT_EQ(results->removeAdsButton->x, s.screenLeft + 9);
    // The touch ends away from the button, and the long wait gives an unwanted purchase time to
    // show up in the balance.
    rig.engine.input().touch("ended", x + 150, y - 100);
    rig.wait(1000);
    EXPECT_EQ(rig.balance("kCreditNoAds"), 0);
    EXPECT_EQ(results->removeAdsButton->x, s.screenLeft + 9);
    EXPECT_TRUE(results->removeAdsButton->isVisible);

    rig.tap(x, y);
    rig.wait(1500);
    EXPECT_GT(rig.balance("kCreditNoAds"), 0);
    // That is 90 units left of the resting place at 9.
    EXPECT_EQ(results->removeAdsButton->x, s.screenLeft - 81) << "slid off after the purchase";
    EXPECT_FALSE(results->removeAdsButton->isVisible);
}

// Opens the shop from each credit button in turn, on a fresh results screen, and closes it again.
TEST_F(ResultsTest, TheCreditButtonsOpenTheirShopsAndTheSequenceGoesOnUnderneath) {
    struct Case {
        bool coins;
        std::size_t rows;
    } cases[] = {{true, 6}, {false, 5}};
    for (const Case& c : cases) {
        open(paramsOf(1, 1));
        // At 900 ms the count to 100 is partly done, so a later value can be told apart from this
        // one.
        until(clock + 900);
        const double before = results->totalText->value;
        rig.tap(*(c.coins ? results->coinButton : results->gemButton)->button());
        rig.wait(600);
        const auto shop = std::dynamic_pointer_cast<game::ContentShop>(rig.stack->peekContent());
        ASSERT_NE(shop, nullptr);
        EXPECT_EQ(shop->cells.size(), c.rows);
        EXPECT_EQ(rig.stack->count(), 3u) << "results, dimming layer, shop";
        EXPECT_GT(results->totalText->value, before) << "the count goes on under the shop";
        rig.tap(*shop->closeButton);
        rig.wait(800);
        EXPECT_EQ(rig.stack->peekContent(), results);
        // Takes the results screen away, so that the next case again finds three contents on the
        // stack. The clock goes back to zero because it counts from a push.
        rig.stack->popContent();
        rig.frames(2);
        clock = 0;
    }
}

}  // namespace
