/*
 * Opens the level-up overlay straight on the rig's stack and checks which reward slots it shows,
 * how the score bonus is written and when touches count. The slot test needs the rig's settlement
 * catalogue, whose items it passes as unlocked during the run. Rewards can also be worked out
 * without an overlay, and the checks on the bonus text and the last row's coins do so.
 */
#include "game/run/end/ContentLevelUp.h"

#include "EndRig.h"
#include "mvlibrary/core/MVScreenDimensions.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using end_rig::EndRig;
using game::run::ContentLevelUp;

// A missing label or main text reads as empty, so a comparison fails instead of the test crashing.
std::string text(const std::shared_ptr<mvlibrary::ShadowText>& label) {
    return label && label->main() ? label->main()->text() : "";
}

// Puts the catalogue's own entries into the list, not their names, in the order given.
mv::TablePtr itemsNamed(EndRig& rig, std::initializer_list<const char*> names) {
    const auto items = game::GameItemsData::of(rig.engine);
    mv::TablePtr list = mv::table();
    for (const char* name : names)
        list->append(mv::Value(items->item(name)));
    return list;
}

// Unlike the results screen, the overlay is the top content right after its push. The callback may
// be left out.
std::shared_ptr<ContentLevelUp> open(EndRig& rig, int level, const mv::TablePtr& unlocked,
                                     mv::Value callback = {}) {
    const mv::Value params = mv::record(
        {{"currentLevel", level}, {"unlockedInThisPlaythrough", unlocked}, {"callback", callback}});
    rig.stack->pushContentAndStart(mv::Value("Screens.ContentLevelUp.ContentLevelUp"), mv::Args(&params, 1));
    return std::dynamic_pointer_cast<ContentLevelUp>(rig.stack->peekContent());
}

TEST(ContentLevelUp, SlotsFollowTheRewardsOfTheLevel) {
    EndRig rig(true);
    using Kind = ContentLevelUp::Reward::Kind;
    // Slots stand 60 units apart around 0, and the frame is 60 per slot plus 20 wide: five slots
    // give 320, four 260, three 200. With an even number no slot stands on the centre.
    struct Case {
        int level;
        std::initializer_list<const char*> unlocked;
        std::vector<Kind> kinds;
        double width;
        std::vector<double> xs;
    } cases[] = {
        // coins and gems of the row, the bonus and two items: five slots, 320 wide
        {2,
         {"kVehicleYellow", "kWeaponBeam"},
         {Kind::Credit, Kind::Credit, Kind::ScoreBonus, Kind::Item, Kind::Item},
         320,
         {-120, -60, 0, 60, 120}},
        // an item of the level that was unlocked before the run is not shown
        {2,
         {"kWeaponBeam"},
         {Kind::Credit, Kind::Credit, Kind::ScoreBonus, Kind::Item},
         260,
         {-90, -30, 30, 90}},
        // items of other levels do not count
        {3, {"kWeaponBeam"}, {Kind::Credit, Kind::Credit, Kind::ScoreBonus}, 200, {-60, 0, 60}},
        // beyond the table: its last row
        {40, {}, {Kind::Credit, Kind::Credit, Kind::ScoreBonus}, 200, {-60, 0, 60}},
    };
    for (const Case& c : cases) {
        const auto overlay = open(rig, c.level, itemsNamed(rig, c.unlocked));
        const std::string at = "level " + std::to_string(c.level);
        ASSERT_NE(overlay, nullptr) << at;
        std::vector<Kind> kinds;
        for (const auto& r : overlay->rewards)
            kinds.push_back(r.kind);
        EXPECT_EQ(kinds, c.kinds) << at;
        EXPECT_NEAR(overlay->frame->contentWidth() / overlay->box->xScale, c.width, 0.01)
            << "before the 1.25 scale; " << at;
        std::vector<double> xs;
        for (const auto& slot : overlay->slots)
            xs.push_back(slot->x);
        EXPECT_EQ(xs, c.xs) << at;
        EXPECT_EQ(text(overlay->levelText), std::to_string(c.level)) << at;
        // The overlay is removed before the next case, which again looks for its own at the top.
        rig.stack->popContent();
        rig.frames(2);
    }
    // Stays 0, and so fails, if no reward carries the coin credit.
    double coins = 0;
    for (const auto& r : ContentLevelUp::rewardsFor(rig.engine, 40, mv::table()))
        if (r.credit == "kCreditSoftCurrency") coins = r.amount;
    EXPECT_EQ(coins, 3000) << "the last row's coins";
}

// The bonus is 5% per level, so level 7 gives 35%, and at level 20 it reaches three digits.
TEST(ContentLevelUp, TheScoreBonusIsWrittenAsAWholePercentage) {
    EndRig rig;
    struct Case {
        int level;
        const char* shown;
    } cases[] = {{1, "+5%"}, {3, "+15%"}, {7, "+35%"}, {20, "+100%"}};
    for (const Case& c : cases) {
        const auto rewards = ContentLevelUp::rewardsFor(rig.engine, c.level, mv::table());
        ASSERT_FALSE(rewards.empty());
        // With nothing unlocked no items follow the credits and the bonus, so the bonus is the
        // last reward. The check above is needed because back() must not be called on an empty
        // vector.
        const auto& bonus = rewards.back();
        EXPECT_EQ(bonus.kind, ContentLevelUp::Reward::Kind::ScoreBonus);
        EXPECT_EQ(ContentLevelUp::bonusText(bonus.amount), c.shown) << "level " << c.level;
    }
}

TEST(ContentLevelUp, TouchesDuringOpeningAndClosingDoNothingAndTheCallbackFollowsTheLeaving) {
    EndRig rig;
    int calls = 0;
    // Starts at a count the stack will not have, so that the 0 checked later must come from the
    // callback.
    std::size_t countAtCallback = 99;
    const auto overlay = open(rig, 2, mv::table(), [&](mv::Args) {
        ++calls;
        countAtCallback = rig.stack->count();
        return mv::Value();
    });
    ASSERT_NE(overlay, nullptr);
    const auto s = mvlibrary::screen::currentScreen(rig.engine);
    // Where "OK!" stands once the box has arrived.
    const double okX = s.centerX, okY = s.centerY + 82 * 1.25;
    // The waits round up to whole frames: the first tap begins at about 633 ms, the second at
    // 1000. The first must be ignored, the second must close the overlay.
    rig.wait(620);
    rig.tap(okX, okY);
    rig.wait(100);
    EXPECT_TRUE(overlay->active()) << "the box had not arrived yet";
    rig.wait(200);
    rig.tap(okX, okY);
    EXPECT_FALSE(overlay->active()) << "closing";
    // A second tap while closing must not start another closing or bring a second callback. The
    // check that follows comes about 367 ms after the release that closed the overlay, still short
    // of 400.
    rig.tap(okX, okY);
    rig.wait(300);
    EXPECT_EQ(calls, 0) << "the closing takes 400 ms";
    rig.wait(300);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(countAtCallback, 0u) << "the overlay had left the stack";
    rig.tap(okX, okY);
    rig.wait(500);
    EXPECT_EQ(calls, 1);
}

}  // namespace
