// The fade content and the credit button.

#include "game/common/ContentFade/ContentFade.h"

#include "MenusRig.h"
#include "game/app/Constants.h"
#include "game/common/CreditButton/CreditButton.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/economy/MVCredits.h"

#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Both callbacks of a pushed fade write to one log, so a test checks their order, the lock and the
// stack size at the moment each ran with a single comparison.
class FadeTest : public MenusRig {
protected:
    // The cast gives null when the top content is not a fade, so a caller that uses the result
    // checks it first. Times are in milliseconds.
    std::shared_ptr<game::ContentFade> push(double in, double out) {
        const mv::Value onFadeIn = [this](mv::Args) {
            // The lock is read inside the callback: "in, unlocked" means the fade reached black,
            // "in, locked" that it was stopped on the way there.
            log.push_back("in, " + std::string(locked() ? "locked" : "unlocked"));
            return mv::Value();
        };
        const mv::Value onFadeOut = [this](mv::Args) {
            // The count tells whether the fade is still on the stack while its callback runs: 0
            // after a normal end, 1 when it is stopped or popped early.
            log.push_back("out, " + std::to_string(stack->count()) + " contents");
            return mv::Value();
        };
        stack->pushContentAndStart(mv::Value(std::string(game::fadeContentZekFile)),
                                   std::vector<mv::Value>{mv::Value(mv::record({{"fadeInTime", in},
                                                                                {"fadeOutTime", out},
                                                                                {"onFadeIn", onFadeIn},
                                                                                {"onFadeOut", onFadeOut}}))});
        return std::dynamic_pointer_cast<game::ContentFade>(stack->peekContent());
    }
    Log log;
};

TEST_F(FadeTest, AFadeIsLockedWhileItFadesEitherWayAndUnlockedBetweenAndAfter) {
    const auto fade = push(200, 200);
    ASSERT_NE(fade, nullptr);
    EXPECT_TRUE(locked());
    EXPECT_TRUE(fade->active());
    // 150 of the 200 ms to black have passed, so neither callback may have run yet.
    advance(150);
    EXPECT_TRUE(locked());
    EXPECT_TRUE(log.empty());
    // 220 ms in all is just past black. The lock is open only inside onFadeIn and is back by the
    // time advance returns.
    advance(70);
    EXPECT_EQ(log, Log{"in, unlocked"});
    EXPECT_TRUE(locked()) << "the fade back locks again";
    EXPECT_FALSE(fade->active());
    // 440 ms in all, past the 400 ms that both fades take together.
    advance(220);
    EXPECT_EQ(log, (Log{"in, unlocked", "out, 0 contents"}));
    EXPECT_FALSE(locked());
}

TEST_F(FadeTest, AZeroFadeInIsBlackAtOnceAndAZeroFadeOutLeavesAtOnce) {
    const auto fade = push(0, 200);
    EXPECT_EQ(log, Log{"in, unlocked"}) << "onFadeIn runs inside the start";
    EXPECT_DOUBLE_EQ(fade->alpha, 1);
    advance(220);
    EXPECT_EQ(log.size(), 2u);
    log.clear();
    // The 220 ms cover only the fade-in. With a zero fade-out both entries must be there without
    // any further time.
    push(200, 0);
    advance(220);
    EXPECT_EQ(log, (Log{"in, unlocked", "out, 0 contents"})) << "onFadeOut follows at once";
}

TEST_F(FadeTest, AFadeCutShortStillCallsEachOwnerCallbackOnce) {
    push(200, 200);
    advance(100);
    // At 100 of 200 ms onFadeIn has not run, so the stop itself has to deliver both callbacks, in
    // their usual order.
    stack->gameObject_stop();  // a scene change on the way to black
    EXPECT_EQ(log, (Log{"in, locked", "out, 1 contents"})) << "both inside the fade's stop";
    // Long enough for both fades to have ended by themselves: a timer left running would add a
    // third entry.
    advance(500);
    EXPECT_EQ(log.size(), 2u);

    log.clear();
    stack->gameObject_start();
    push(200, 200);
    // 200 ms to black and half of the way back: onFadeIn has already run, so the pop may add only
    // onFadeOut.
    advance(300);  // on the way back
    stack->popContent();
    EXPECT_EQ(log, (Log{"in, unlocked", "out, 1 contents"}));
}

TEST_F(FadeTest, TheOwnerStoppedAtBlackGoesWithTheFade) {
    // The usual use: the owner below stops and marks itself at black.
    stack->pushContentAndStart(mv::Value("Screens.PopupBase"));
    // Taken before the fade is pushed, because afterwards the top of the stack is the fade.
    const auto owner = stack->peekContent();
    const mv::Value onFadeIn = [this, owner](mv::Args) {
        stack->popOrStopContent(owner);
        return mv::Value();
    };
    stack->pushContentAndStart(mv::Value(std::string(game::fadeContentZekFile)),
                               std::vector<mv::Value>{mv::Value(mv::record(
                                   {{"fadeInTime", 100}, {"fadeOutTime", 100}, {"onFadeIn", onFadeIn}}))});
    // At 120 ms the callback has run at black, yet both contents are still counted: the owner
    // leaves only when the fade does.
    advance(120);
    EXPECT_EQ(stack->count(), 2u);
    advance(120);
    EXPECT_TRUE(stack->isEmpty());
}

class CreditButtonTest : public MenusRig {
protected:
    // The button comes back built but not started, so a test can change the balance between the
    // two. Its owner's stop signal is "kOwnerStop".
    std::shared_ptr<game::CreditButton> make(const char* credit) {
        const std::string sheet = "assets/ScreenPreGame/ScreenPreGame-sheet.png";
        auto style = mv::record({{"imageSheet", sheet},
                                 {"sheetInfo", "assets.ScreenPreGame.ScreenPreGame-sheet"},
                                 {"defaultImage", "bt_getmorecoins_notpressed"},
                                 {"overImage", "bt_getmorecoins_pressed"},
                                 {"font", "minecraftia"},
                                 {"fontSize", 9}});
        return game::CreditButton::create(
            engine, mv::record({{"button", mv::record({{"style", style}})},
                                {"credit", credit},
                                {"gameObjectNotifications", mv::record({{"stop", "kOwnerStop"}})}}));
    }
    void setCoins(double n) {
        // A fatal assertion in a helper ends only the helper. The test goes on, but is marked as
        // failed.
        ASSERT_TRUE(mvlibrary::MVCredits::of(engine)->setCredits("kCreditSoftCurrency", n));
    }
    std::string label(const game::CreditButton& b) { return b.button()->getLabel(); }
};

TEST_F(CreditButtonTest, TheButtonShowsTheBalanceOfItsStartNotOfItsBuild) {
    setCoins(40);
    const auto button = make("kCreditSoftCurrency");
    setCoins(12345);
    button->gameObject_start();
    EXPECT_EQ(label(*button), "12345") << "the bare number";
}

TEST_F(CreditButtonTest, EverySignalThatMayChangeABalanceUpdatesItUntilTheOwnersStop) {
    const auto button = make("kCreditSoftCurrency");
    button->gameObject_start();
    const auto centre = mvlibrary::NotificationCentre::defaultCentre(engine);
    // Raised before each signal, so the four rounds use 2, 3, 4 and 5 and no round can pass on the
    // label of the round before.
    double coins = 1;
    for (const mv::Value& signal :
         {mv::Value("ShopNotificationDidBuy"), mv::Value("kDidBuyFacebookNotification"),
          mv::Value(mv::list({"kDailyReward", "claimed"})),
          mv::Value(mv::list({"kDailyReward", "expired"}))}) {
        setCoins(++coins);
        // A new balance alone leaves the label as it was, which proves that the signal below
        // causes the update.
        EXPECT_NE(label(*button), std::to_string(static_cast<int>(coins)));
        centre->notify(signal);
        EXPECT_EQ(label(*button), std::to_string(static_cast<int>(coins))) << signal.toString();
    }
    // The last round left 5 on the label, and it must stay 5 although the balance becomes 99 and a
    // known signal follows.
    centre->notify(mv::Value("kOwnerStop"));
    setCoins(99);
    centre->notify(mv::Value("ShopNotificationDidBuy"));
    EXPECT_EQ(label(*button), std::to_string(static_cast<int>(coins))) << "stopped, it no longer listens";
}

}  // namespace
