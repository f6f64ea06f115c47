/*
 * Plays the daily reward popup through its claim sequence and compares what it shows with what is
 * paid and stored. Each test calls open(), which stores a streak, builds a manager from it and
 * puts the popup on the rig's stack. at() then runs frames up to a time since that moment, and
 * lit() and shows() read the rewards' pictures. The manager, the popup and the clock are shared by
 * these helpers, so open() has to come first. A test that opens twice finishes the popup and stops
 * the manager in between.
 */
#include "game/menus/PopupDailyReward/PopupDailyReward.h"

#include "../common/MenuRig.h"
#include "game/data/GameItemsData.h"
#include "game/data/ItemFacets.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "platform/device/NativeUI.h"
#include "platform/io/Files.h"

#include <gtest/gtest.h>

namespace {

using game::PopupDailyReward;
using menu_rig::MenuRig;

struct DailyTest : ::testing::Test {
    MenuRig rig;
    std::shared_ptr<game::DailyRewardManager> manager;
    std::shared_ptr<PopupDailyReward> popup;
    double elapsed = 0;  // ms since the popup was built

    void open(int day, bool active) {
        // Written before the manager is created, because the manager takes its day and state from
        // the settings file. The checks after the creation confirm that it did.
        ASSERT_TRUE(mvlibrary::MVSettingsFile::of(rig.engine)
                        ->write("kDailyReward", mv::Value(mv::record({{"day", day}, {"active", active}}))));
        manager = game::DailyRewardManager::create(
            rig.engine, mvlibrary::require(rig.engine, "Configs.DailyRewardConfig").table());
        ASSERT_EQ(manager->getData()->boolean("active"), active);
        ASSERT_EQ(manager->getData()->number("day"), day);
        rig.stack->pushContentAndStart(mv::Value("Screens.PopupBottom.PopupBottom"));
        const mv::Value params = mv::record({{"dailyRewardManager", mv::Value(manager)}});
        rig.stack->pushContentAndStart(mv::Value("Screens.PopupDailyReward.PopupDailyReward"),
                                       mv::Args(&params, 1));
        popup = std::dynamic_pointer_cast<PopupDailyReward>(rig.stack->peekContent());
        ASSERT_NE(popup, nullptr);
        elapsed = 0;
    }
    // Runs frames until `ms` have passed since the build.
    void at(double ms) {
        // The time is absolute, so later calls need larger values. Whole frames are run, which can
        // overshoot by up to one frame, about 17 ms. rig.wait() does not move this clock.
        while (elapsed < ms) {
            rig.engine.runFrame();
            elapsed += 1000.0 / 60;
        }
    }
    // Days count from 1 and the rewards from 0.
    bool lit(int day) { return popup->rewards[day - 1].bgOn->isVisible; }
    // What a day shows: "stars", "picture" or "both" (today, before its sequence).
    std::string shows(int day) {
        const auto& r = popup->rewards[day - 1];
        if (r.notCompleted->isVisible && r.completed->isVisible) return "both";
        return r.completed->isVisible ? "stars" : "picture";
    }
    // Stops the manager while the engine in `rig` still exists. It is null if open() was not
    // called or failed before creating it.
    ~DailyTest() override {
        if (manager) manager->gameObject_stop();
    }
};

TEST_F(DailyTest, EachDayShowsItsStarsOrItsPictureByTheStreakAndOkWaitsForAClaim) {
    struct Case {
        int day;
        bool active;
        const char* shows;  // days 1 to 5
        bool okVisible;
    };
    // Days before today show stars, today shows both and later days their picture. For day 2 that
    // gives "stars both picture picture picture". Ok is visible at once when there is nothing to
    // claim.
    for (const Case& c : {Case{1, true, "both picture picture picture picture", false},
                          Case{2, false, "stars both picture picture picture", true},
                          Case{5, true, "stars stars stars stars both", false},
                          Case{5, false, "stars stars stars stars both", true}}) {
        SCOPED_TRACE(std::to_string(c.day) + (c.active ? " active" : " inactive"));
        open(c.day, c.active);
        std::string all;
        for (int d = 1; d <= 5; ++d)
            all += (d > 1 ? " " : "") + shows(d);
        EXPECT_EQ(all, c.shows);
        EXPECT_EQ(popup->backButton->alpha == 0, !c.okVisible);
        for (int d = 1; d <= 5; ++d)
            EXPECT_FALSE(lit(d));
        popup->finish();
        rig.wait(500);
        // The next round's open() replaces the manager, so this one is stopped first.
        manager->gameObject_stop();
    }
}

TEST_F(DailyTest, TheClaimSequenceBlinksShrinksPopsTheStarAndPaysFiftyMsAfterIt) {
    const double coins = rig.balance("kCreditSoftCurrency");
    open(1, true);
    const auto& day1 = popup->rewards[0];
    // The samples are 300 ms apart, well away from the moments of change: dark at 150, lit at 450
    // and so on. The check at 1950 would find it dark if the blinking went on.
    at(150);
    EXPECT_FALSE(lit(1));
    at(450);
    EXPECT_TRUE(lit(1));
    at(750);
    EXPECT_FALSE(lit(1));
    at(1050);
    EXPECT_TRUE(lit(1));
    at(1350);
    EXPECT_FALSE(lit(1));
    at(1650);
    EXPECT_TRUE(lit(1));
    at(1950);
    EXPECT_TRUE(lit(1)) << "it stays lit";
    EXPECT_LT(day1.notCompleted->xScale, 1) << "the picture shrinks";
    at(2150);
    EXPECT_NEAR(day1.completed->alpha, 1, 1e-9);
    EXPECT_LT(day1.stars[0]->xScale, 0.01) << "the star waits 200 ms";
    // 2580 and 2700 lie on either side of the payment, which shows that it waits for the star.
    at(2580);
    EXPECT_EQ(rig.balance("kCreditSoftCurrency"), coins) << "not before the star has grown";
    at(2700);
    EXPECT_NEAR(day1.stars[0]->xScale, 1.25, 1e-6);
    EXPECT_EQ(rig.balance("kCreditSoftCurrency"), coins + 100);
    EXPECT_EQ(manager->getData()->number("day"), 2);
    EXPECT_FALSE(manager->getData()->boolean("active"));
    at(2950);
    EXPECT_NEAR(popup->backButton->alpha, 1, 1e-9);
}

TEST_F(DailyTest, AClaimThatCannotBeSavedTakesTheStarBackAndSaysSo) {
    const double coins = rig.balance("kCreditSoftCurrency");
    // the credits' side file cannot be made: the claim's joint write is refused
    ASSERT_TRUE(platform::files::makeFolders(rig.documents / "MVCreditsFile.json-joint").ok());
    open(1, true);
    const auto& day1 = popup->rewards[0];
    // The same moment at which a successful claim shows Ok, so the failing one may not keep the
    // player longer.
    at(2950);
    EXPECT_EQ(rig.balance("kCreditSoftCurrency"), coins) << "nothing paid";
    EXPECT_TRUE(manager->getData()->boolean("active")) << "still claimable";
    EXPECT_EQ(manager->getData()->number("day"), 1);
    EXPECT_NEAR(day1.completed->alpha, 0, 1e-9) << "no star";
    EXPECT_NEAR(day1.notCompleted->alpha, 1, 1e-9) << "the reward's picture and amount again";
    EXPECT_NEAR(day1.notCompleted->xScale, 1, 1e-9);
    EXPECT_FALSE(lit(1));
    const platform::Alert* alert = rig.engine.nativeUI().currentAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title, "Not saved");
    EXPECT_NE(alert->message.find("nothing was paid"), std::string::npos) << alert->message;
    EXPECT_NEAR(popup->backButton->alpha, 1, 1e-9) << "the popup can be left";
}

TEST_F(DailyTest, DayFiveBeforeTheChopperIsOwnedShowsItThenPaysGemsAndUnlocksIt) {
    const auto flappy = game::GameItemsData::of(rig.engine)->item("kVehicleFlappy");
    ASSERT_FALSE(flappy->unlockable()->isUnlocked());
    const double gems = rig.balance("kCreditHardCurrency");
    open(5, true);
    // The picture depends on ownership: one child while the chopper is locked, two when day five
    // is opened again after the unlock.
    EXPECT_EQ(popup->rewards[4].notCompleted->numChildren(), 1u) << "the chopper's picture, no text";
    at(2000 + 400 + 600 + 100);
    EXPECT_EQ(rig.balance("kCreditHardCurrency"), gems + 5);
    EXPECT_TRUE(flappy->unlockable()->isUnlocked());
    popup->finish();
    rig.wait(500);
    manager->gameObject_stop();
    open(5, false);
    EXPECT_EQ(popup->rewards[4].notCompleted->numChildren(), 2u) << "the gems' picture and \"5 gems\"";
}

TEST_F(DailyTest, StoppedBeforeTheClaimNothingIsClaimed) {
    const double coins = rig.balance("kCreditSoftCurrency");
    open(1, true);
    // In the middle of the blinking, well before the payment that would follow by 2700 ms.
    at(1000);
    mvlibrary::NotificationCentre::defaultCentre(rig.engine)->notify(mv::Value("kContentPreGameStopObjects"));
    rig.stack->popAllContents();
    // Runs past the time of the payment. The fixture still holds the popup, so a timer left
    // running would have a live object to claim with.
    at(4000);
    EXPECT_EQ(rig.balance("kCreditSoftCurrency"), coins);
    EXPECT_TRUE(manager->getData()->boolean("active"));
    EXPECT_EQ(manager->getData()->number("day"), 1);
}

}  // namespace
