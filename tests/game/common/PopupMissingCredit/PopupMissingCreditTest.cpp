/*
 * Opens the missing-credit popup on the rig's content stack and follows where its buttons lead.
 * Closing uncovers the content below, while the shop button swaps the popup for a shop with the
 * list of the missing credit. The dimming layer counts as a content of its own, so the stack
 * counts tell whether an old layer was removed and a new one added.
 */
#include "game/common/PopupMissingCredit/PopupMissingCredit.h"

#include "../MenuRig.h"
#include "game/common/ContentShop/ContentShop.h"
#include "mvlibrary/ui/MVText.h"
#include "mvlibrary/ui/MVTouchLocker.h"

#include <gtest/gtest.h>

namespace {

using menu_rig::MenuRig;

std::string text(const std::shared_ptr<platform::DisplayObject>& label) {
    const auto t = std::dynamic_pointer_cast<mvlibrary::ShadowText>(label);
    return t && t->main() ? t->main()->text() : "";
}

struct MissingCreditTest : ::testing::Test {
    MenuRig rig;

    // Passes the credit and the notification names the popup is to obey; they are made up here,
    // and "kS" later serves to stop it. No dimming layer is pushed, so a test that wants one does
    // so first.
    std::shared_ptr<game::PopupMissingCredit> open(const char* credit) {
        const mv::Value params = mv::record(
            {{"missingCredit", credit},
             {"gameObjectNotifications", mv::record({{"pause", "kP"}, {"resume", "kR"}, {"stop", "kS"}})}});
        rig.stack->pushContentAndStart(mv::Value("Screens.PopupMissingCredit.PopupMissingCredit"),
                                       mv::Args(&params, 1));
        rig.wait(500);
        return std::dynamic_pointer_cast<game::PopupMissingCredit>(rig.stack->peekContent());
    }
};

TEST_F(MissingCreditTest, FromAnUpgradeGetMoreOpensTheCoinShopAndClosingItLeavesNothing) {
    rig.stack->pushContentAndStart(mv::Value("Screens.PopupBottom.PopupBottom"));
    const auto popup = open("kCreditSoftCurrency");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(text(popup->title), "Not enough coins.");
    EXPECT_EQ(text(popup->question), "Buy more coins?");
    rig.tap(*popup->shopButton);
    rig.wait(800);
    const auto shop = std::dynamic_pointer_cast<game::ContentShop>(rig.stack->peekContent());
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->cells.size(), 6u);
    EXPECT_EQ(rig.stack->count(), 2u) << "a fresh dimming layer under the shop, the old one gone";
    rig.tap(*shop->closeButton);
    rig.wait(800);
    EXPECT_TRUE(rig.stack->isEmpty());
}

TEST_F(MissingCreditTest, AboveAnotherPopupItClosesBackToItAndItsGemShopReturnsToItToo) {
    rig.stack->pushContentAndStart(mv::Value("Screens.PopupBottom.PopupBottom"));
    rig.stack->pushContentAndStart(mv::Value("Screens.PopupBase"));
    rig.wait(500);
    // Kept to compare by identity later: the same popup has to come back, not a new one of its
    // kind.
    const auto revive = rig.stack->peekContent();
    auto popup = open("kCreditHardCurrency");
    EXPECT_EQ(text(popup->title), "Not enough gems.");
    EXPECT_EQ(text(popup->question), "Buy more gems?");
    rig.tap(*popup->closeButton);
    rig.wait(500);
    EXPECT_EQ(rig.stack->peekContent(), revive);
    EXPECT_EQ(rig.stack->count(), 2u);
    // A null lock means that touches reach the stack again after the upper popup has gone.
    EXPECT_EQ(mvlibrary::MVTouchLocker::of(rig.engine)->touchLock(*rig.stack), nullptr)
        << "the popup below responds again";

    popup = open("kCreditHardCurrency");
    rig.tap(*popup->shopButton);
    rig.wait(800);
    const auto shop = std::dynamic_pointer_cast<game::ContentShop>(rig.stack->peekContent());
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->cells.size(), 5u);
    // The layer and the popup kept below make 2, the new layer and the shop 2 more.
    EXPECT_EQ(rig.stack->count(), 4u) << "dimming layer and shop above the popup";
    rig.tap(*shop->closeButton);
    rig.wait(800);
    EXPECT_EQ(rig.stack->peekContent(), revive);
    EXPECT_EQ(rig.stack->count(), 2u);
}

TEST_F(MissingCreditTest, ItStopsWithItsOpenersScreen) {
    const auto popup = open("kCreditSoftCurrency");
    ASSERT_NE(popup, nullptr);
    // No frame runs before the check, so the popup has to stop within the notification itself.
    mvlibrary::NotificationCentre::defaultCentre(rig.engine)->notify(mv::Value("kS"));
    EXPECT_FALSE(popup->active());
}

TEST_F(MissingCreditTest, ACreditWithoutNameOrShopCannotBeOpened) {
    // Calls create() directly, without the stack's push, so the error reaches the test unchanged.
    EXPECT_THROW(game::PopupMissingCredit::create(rig.stack, mv::record({{"missingCredit", "kCreditNoAds"}})),
                 mv::Error);
}

}  // namespace
