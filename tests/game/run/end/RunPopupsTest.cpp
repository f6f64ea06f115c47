/*
 * Opens the pause and revive popups on a content stack, taps their buttons and checks what the
 * rest of the game would notice: signals, sounds, gems and the layers left on the stack. The
 * fixture listens to the run's pause, resume and exit signals and logs them with the stack's
 * depth. The tests open a popup over a dimming layer, tap, wait 500 ms for the transition and then
 * compare the results. The wait matters because the resume and exit signals go out when the close
 * has ended, not at the tap.
 */
#include "EndRig.h"
#include "game/common/GameSounds/GameSounds.h"
#include "game/common/PopupMissingCredit/PopupMissingCredit.h"
#include "game/run/end/PopupPause.h"
#include "game/run/end/PopupRevive.h"
#include "game/run/end/RunSettlement.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/economy/MVProducts.h"
#include "mvlibrary/media/MVAudio.h"
#include "mvlibrary/ui/MVTouchLocker.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using end_rig::EndRig;

// A missing label gives an empty string, so a popup without it fails the comparison with the
// expected words instead of crashing.
std::string text(const std::shared_ptr<mvlibrary::ShadowText>& label) {
    return label && label->main() ? label->main()->text() : "";
}

// The registered listeners capture this and write into the logs, so they must be deregistered
// before the members go. The rig is declared first and is therefore destroyed last, after the
// logs.
struct PopupsTest : ::testing::Test {
    EndRig rig;
    // Each signal of the run heard: "name(first,second)" and the stack's count at that moment.
    std::vector<std::string> signals;
    // Entry i belongs to signals[i], since the listener appends to both; a test that reads counts
    // by index clears the two together.
    std::vector<std::size_t> countsAtSignal;
    // Keeps the registered function values by signal name, because the destructor has to hand the
    // same ones back to the centre.
    mv::TablePtr listeners = mv::table();

    PopupsTest() {
        const auto centre = mvlibrary::NotificationCentre::defaultCentre(rig.engine);
        for (const char* name : {"kPauseGame", "kResumeGame", "kExitGame"}) {
            // Arguments are read from index 1; index 0 is left out of the log. A content stack is
            // logged as the word stack, so a pause sent with the stack and true reads
            // kPauseGame(stack,true).
            mv::Value listener = [this, name](mv::Args a) {
                const mv::Value first = mv::arg(a, 1), second = mv::arg(a, 2);
                const std::string one = first.isNil()                           ? "nil"
                                        : first.as<mvlibrary::MVContentStack>() ? "stack"
                                                                                : first.toString();
                signals.push_back(std::string(name) + "(" + one + "," +
                                  (second.isNil() ? "nil" : second.toString()) + ")");
                countsAtSignal.push_back(rig.stack->count());
                return mv::Value();
            };
            listeners->set(name, listener);
            centre->registerListener(name, listener);
        }
    }
    ~PopupsTest() override {
        const auto centre = mvlibrary::NotificationCentre::defaultCentre(rig.engine);
        listeners->forEach(
            [&](const mv::Value& k, const mv::Value& v) { centre->deregister(k.toString(), v); });
    }

    template <class T>
    std::shared_ptr<T> open(const std::string& module, const mv::Value& params = {}) {
        // The dimming layer goes in first, so an open popup means a count of 2. The wait lets the
        // opening finish before a test taps, and the cast gives null if something else is on top.
        rig.stack->pushContentAndStart(mv::Value("Screens.PopupBottom.PopupBottom"));
        rig.stack->pushContentAndStart(mv::Value(module), mv::Args(&params, 1));
        rig.wait(500);
        return std::dynamic_pointer_cast<T>(rig.stack->peekContent());
    }
    // reviveCount is the number of revives already used: 0 offers the next one for 1 gem, 1 offers
    // it for 2.
    std::shared_ptr<game::run::PopupRevive> openRevive(int reviveCount) {
        const mv::Value params = mv::record({{"product", game::run::reviveProduct(rig.engine, reviveCount)}});
        return open<game::run::PopupRevive>("Screens.PopupRevive.PopupRevive", params);
    }

    // 0 stands for a sound on no channel; with several channels the first is reported. The two
    // checks below test for 0 first, so a sound without a channel counts as neither playing nor
    // paused.
    int channel(const char* key) {
        const auto channels =
            mvlibrary::MVAudio::of(rig.engine)->channelsOf(game::sounds::sound(rig.engine, key));
        return channels.empty() ? 0 : channels.front();
    }
    bool playing(const char* key) {
        const int c = channel(key);
        return c != 0 && rig.engine.audio().isPlaying(c);
    }
    bool paused(const char* key) {
        const int c = channel(key);
        return c != 0 && rig.engine.audio().isPaused(c);
    }
};

TEST_F(PopupsTest, PauseShowsItsLinesAndEachButtonSendsItsSignalAsTheScreenClears) {
    struct Case {
        bool resume;
        const char* signal;
    } cases[] = {{true, "kResumeGame(nil,nil)"}, {false, "kExitGame(nil,false)"}};
    // Both rounds share one rig, so the second relies on the first having emptied the stack.
    for (const Case& c : cases) {
        signals.clear();
        countsAtSignal.clear();
        const auto popup = open<game::run::PopupPause>("Screens.PopupPause.PopupPause");
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(text(popup->frame.title), "Paused.");
        EXPECT_EQ(text(popup->frame.greenText), "Resume");
        EXPECT_EQ(text(popup->frame.redText), "Quit");
        rig.tap(c.resume ? *popup->frame.greenButton : *popup->frame.redButton);
        EXPECT_EQ(signals, std::vector<std::string>{"kPauseGame(stack,true)"})
            << "nothing before the close ends";
        rig.wait(500);
        EXPECT_EQ(signals, (std::vector<std::string>{"kPauseGame(stack,true)", c.signal}));
        ASSERT_EQ(countsAtSignal.size(), 2u);
        // The depth was 2 with the popup open, so 1 here places the signal between the removal of
        // the two layers.
        EXPECT_EQ(countsAtSignal[1], 1u) << "the popup has gone, its dimming layer not yet";
        EXPECT_TRUE(rig.stack->isEmpty());
    }
}

TEST_F(PopupsTest, PauseSilencesTheRunsSoundsButNotTheGameMusic) {
    game::sounds::play(rig.engine, "kBGMGame");
    game::sounds::play(rig.engine, "kSFXChopperLoop");
    ASSERT_TRUE(playing("kBGMGame"));
    ASSERT_TRUE(playing("kSFXChopperLoop"));
    const auto popup = open<game::run::PopupPause>("Screens.PopupPause.PopupPause");
    EXPECT_TRUE(paused("kSFXChopperLoop"));
    EXPECT_TRUE(playing("kBGMGame"));
    rig.tap(*popup->frame.greenButton);
    rig.wait(500);
    EXPECT_TRUE(playing("kSFXChopperLoop")) << "the engine sounds come back with the run";
    EXPECT_TRUE(playing("kBGMGame"));
}

TEST_F(PopupsTest, ReviveWithExactlyThePriceBuysItResumesTheRunAndTheGameMusic) {
    game::sounds::play(rig.engine, "kBGMGame");
    // The balance equals the price, the edge at which the purchase must still go through: 1 - 1
    // leaves 0.
    ASSERT_EQ(rig.balance("kCreditHardCurrency"), 1);
    const auto popup = openRevive(0);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(text(popup->frame.title), "Revive?");
    EXPECT_EQ(text(popup->frame.greenText), "Yes");
    EXPECT_EQ(text(popup->priceText), "1");
    ASSERT_NE(popup->gem, nullptr);
    EXPECT_LE(popup->priceText->contentBounds().xMax + 2, popup->gem->contentBounds().xMin)
        << "the price ends clear of its gem";
    EXPECT_LE(popup->gem->contentBounds().xMax, popup->frame.greenButton->contentBounds().xMax)
        << "the gem stays on its button";
    EXPECT_EQ(signals, std::vector<std::string>{"kPauseGame(stack,true)"});
    // Unlike the pause popup, the offer also pauses the game music while its own plays.
    EXPECT_TRUE(paused("kBGMGame"));
    EXPECT_TRUE(playing("kBGMRevive"));

    rig.tap(*popup->frame.greenButton);
    rig.wait(500);
    EXPECT_EQ(rig.balance("kCreditHardCurrency"), 0);
    const mv::TablePtr catalogue = mvlibrary::MVProducts::of(rig.engine)->getProduct("kProductRevive");
    EXPECT_EQ(mvlibrary::MVProducts::of(rig.engine)->getPurchaseCount(catalogue), 1);
    EXPECT_EQ(signals, (std::vector<std::string>{"kPauseGame(stack,true)", "kResumeGame(nil,true)"}));
    EXPECT_EQ(countsAtSignal.back(), 1u);
    EXPECT_TRUE(rig.stack->isEmpty());
    EXPECT_FALSE(playing("kBGMRevive"));
    EXPECT_TRUE(playing("kBGMGame")) << "resumed where it paused";
}

TEST_F(PopupsTest, OneGemShortChargesNothingAndOpensTheMissingCreditPopupAloneAboveTheOffer) {
    const auto popup = openRevive(1);  // two gems, one held
    ASSERT_EQ(text(popup->priceText), "2");
    rig.tap(*popup->frame.greenButton);
    rig.wait(500);
    EXPECT_EQ(rig.balance("kCreditHardCurrency"), 1);
    const auto missing = std::dynamic_pointer_cast<game::PopupMissingCredit>(rig.stack->peekContent());
    ASSERT_NE(missing, nullptr);
    // Dimming layer, offer and missing credit popup make 3; another dimming layer would make 4.
    EXPECT_EQ(rig.stack->count(), 3u) << "no second dimming layer";
    rig.tap(*missing->closeButton);
    rig.wait(500);
    EXPECT_EQ(rig.stack->peekContent(), popup) << "the offer stays, at the same price";
    EXPECT_EQ(text(popup->priceText), "2");
    // A touch lock left behind by the refused purchase would keep the player from answering the
    // offer that is still open.
    EXPECT_EQ(mvlibrary::MVTouchLocker::of(rig.engine)->touchLock(*rig.stack), nullptr);
    EXPECT_EQ(signals, std::vector<std::string>{"kPauseGame(stack,true)"});
}

TEST_F(PopupsTest, AnotherPurchaseLeavesTheOfferOpenAndNoFinishesWithTheReviveMusicPlaying) {
    const auto popup = openRevive(0);
    const mv::TablePtr pack = mvlibrary::MVProducts::of(rig.engine)->getProduct("kProductSoftCurrencyPack1");
    // The notification is posted by hand with no purchase behind it, which is why the balance is
    // still 1 at the end. The popup has to tell its own revive from another product by what the
    // notification carries.
    mvlibrary::NotificationCentre::defaultCentre(rig.engine)
        ->notify(mv::Value("ShopNotificationDidBuy"), mv::Value(pack));
    rig.wait(500);
    EXPECT_EQ(rig.stack->peekContent(), popup);
    rig.tap(*popup->frame.redButton);
    rig.wait(500);
    EXPECT_EQ(signals, (std::vector<std::string>{"kPauseGame(stack,true)", "kResumeGame(nil,false)"}));
    EXPECT_TRUE(rig.stack->isEmpty());
    EXPECT_EQ(rig.balance("kCreditHardCurrency"), 1);
    EXPECT_TRUE(playing("kBGMRevive")) << "until the results replace it";
    // A revive bought after the offer closed changes nothing more.
    signals.clear();
    // If the closed popup were still listening, this could bring a second kResumeGame; the 300 ms
    // leave time for it to arrive.
    mvlibrary::NotificationCentre::defaultCentre(rig.engine)
        ->notify(mv::Value("ShopNotificationDidBuy"), mv::Value(game::run::reviveProduct(rig.engine, 0)));
    rig.wait(300);
    EXPECT_TRUE(signals.empty());
}

}  // namespace
