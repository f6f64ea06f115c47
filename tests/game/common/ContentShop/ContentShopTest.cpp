/*
 * Drives the shop screen inside a running engine. A test pushes a dimming layer and then the shop
 * onto the rig's stack, lets some game time pass, and reads or taps the rows of the shop found on
 * top. One fixture starts with the store's price listings held back, so a row's price text can be
 * compared before and after their release. The other installs a scripted social plug-in and plays
 * its login and dialog events by hand. Both read balances from the same engine, so a gift granted
 * after the shop has closed still shows.
 */
#include "game/common/ContentShop/ContentShop.h"

#include "../MenuRig.h"
#include "mvlibrary/economy/MVProducts.h"
#include "mvlibrary/economy/MVShop.h"
#include "mvlibrary/ui/MVText.h"
#include "platform/device/NativeModules.h"

#include <gtest/gtest.h>

namespace {

using menu_rig::MenuRig;

constexpr const char* kCoins = "Screens.ContentShop.ContentShopSoftCurrencyData";
constexpr const char* kGems = "Screens.ContentShop.ContentShopHardCurrencyData";

// Throws instead of handing back a bad row: at() rejects an index past the end, and the cast to a
// reference throws if the row has another type.
game::ContentShopCell& cell(const game::ContentShop& shop, std::size_t i) {
    return dynamic_cast<game::ContentShopCell&>(*shop.cells.at(i));
}
// An empty string stands both for a label that is no ShadowText and for one without a main text,
// so matching a non-empty text also proves that the label is there.
std::string text(const std::shared_ptr<platform::DisplayObject>& label) {
    const auto t = std::dynamic_pointer_cast<mvlibrary::ShadowText>(label);
    return t && t->main() ? t->main()->text() : "";
}

struct ShopTest : ::testing::Test {
    // The listings are held before the entry sequence runs, so the rows have no store price until
    // a test calls holdListings(false).
    MenuRig rig{true};

    // The dimming layer has to go in first, as the shop stands above it. The list travels as the
    // `data` field of the single parameter record. The result is null when the top content is no
    // ContentShop.
    std::shared_ptr<game::ContentShop> open(const char* list) {
        rig.stack->pushContentAndStart(mv::Value("Screens.PopupBottom.PopupBottom"));
        const mv::Value params = mv::record({{"data", list}});
        rig.stack->pushContentAndStart(mv::Value("Screens.ContentShop.ContentShop"), mv::Args(&params, 1));
        // 600 ms come to 600 * 60 / 1000 + 1 = 37 frames.
        rig.wait(600);
        return std::dynamic_pointer_cast<game::ContentShop>(rig.stack->peekContent());
    }
};

TEST_F(ShopTest, TheListsBuildTheirRowsInABoxOfFortyUnitsARow) {
    struct Case {
        const char* list;
        std::size_t rows;
        double height;
        const char* firstRow;
    };
    // Both heights fit 40 * rows + 42: six rows give 282 and five give 242, although the rows
    // themselves stand 42 apart.
    for (const Case& c : {Case{kCoins, 6, 282, "40000 coins"}, Case{kGems, 5, 242, "40 gems"}}) {
        SCOPED_TRACE(c.list);
        const auto shop = open(c.list);
        ASSERT_NE(shop, nullptr);
        EXPECT_EQ(shop->cells.size(), c.rows);
        EXPECT_NEAR(shop->box->contentWidth(), 274, 0.5);
        EXPECT_NEAR(shop->box->contentHeight(), c.height, 0.5);
        EXPECT_EQ(text(cell(*shop, 0).description), c.firstRow);
        // rows 2 apart, the first inside the box's top edge
        for (std::size_t i = 1; i < shop->cells.size(); ++i)
            EXPECT_NEAR(shop->cells[i]->y - shop->cells[i - 1]->y, 42, 0.01);
        // inside the box shown around the screen centre
        const auto box = shop->box->contentBounds();
        EXPECT_NEAR((box.xMin + box.xMax) / 2, rig.screen().centerX, 0.5) << "the box stands at the centre";
        EXPECT_NEAR((box.yMin + box.yMax) / 2, rig.screen().centerY, 0.5);
        const double top = box.yMin, bottom = box.yMax;
        // In the coin list the outer rows are 5 * 42 = 210 apart, which leaves 72 of the 282 units
        // for what they reach beyond their origins and for the margins.
        EXPECT_GT(shop->cells[0]->contentBounds().yMin, top);
        EXPECT_LT(shop->cells.back()->contentBounds().yMax, bottom);
        // The next round opens its shop on the same stack, so this one has to be gone first.
        shop->finish();
        rig.wait(600);
        EXPECT_TRUE(rig.stack->isEmpty()) << "the shop and its dimming layer are gone";
    }
    EXPECT_EQ(text(cell(*open(kCoins), 5).description), "8000 coins");
}

TEST_F(ShopTest, PricesReadBuyUntilTheListingArrivesAndTheNextShopShowsThem) {
    const auto shop = open(kCoins);
    // Stops before index 5: that row's button shares a post and has no store price to wait for.
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(text(cell(*shop, i).priceText), "Buy") << i;
    rig.engine.store().holdListings(false);
    rig.wait(3000);
    EXPECT_EQ(text(cell(*shop, 0).priceText), "Buy") << "set once, not refreshed while open";
    shop->finish();
    rig.wait(600);
    const auto again = open(kCoins);
    // The expected price is asked of the shop by the row's own product, so no amount is written
    // into the test. The check that it is a string keeps a missing price from being compared.
    const mv::Value now =
        mvlibrary::MVShop::of(rig.engine)->getLocalizedIAPPrice(mv::Value(cell(*again, 0).product));
    ASSERT_TRUE(now.isString()) << "the store's listing has arrived";
    EXPECT_EQ(text(cell(*again, 0).priceText), now.string());
}

TEST_F(ShopTest, ATapOutsideTheBoxDoesNothingAndTheCloseButtonCloses) {
    const auto shop = open(kGems);
    const double gems = rig.balance("kCreditHardCurrency");
    rig.tap(5, 5);
    rig.wait(600);
    // Comparing with the shop itself, not just with a non-empty stack, also shows that the tap
    // pushed nothing over it.
    EXPECT_EQ(rig.stack->peekContent(), shop);
    EXPECT_TRUE(shop->active());
    rig.tap(*shop->closeButton);
    rig.wait(600);
    EXPECT_TRUE(rig.stack->isEmpty());
    // Neither the stray tap nor closing may spend or grant gems.
    EXPECT_EQ(rig.balance("kCreditHardCurrency"), gems);
}

TEST_F(ShopTest, ARowsBuyButtonStartsTheStorePurchaseOfItsPack) {
    rig.engine.store().holdListings(false);
    const auto shop = open(kCoins);
    const double coins = rig.balance("kCreditSoftCurrency");
    rig.tap(*cell(*shop, 0).buyButton);
    rig.wait(3000);
    // debug builds sell through a confirmation alert
    if (rig.engine.nativeUI().currentAlert()) {
        // Button 1 confirms the sale. With or without an alert the test ends at the same balance,
        // raised by the 40000 coins of row 0.
        rig.engine.nativeUI().answerAlert(1);
        rig.wait(3000);
    }
    EXPECT_EQ(rig.balance("kCreditSoftCurrency"), coins + 40000);
}

struct ShareTest : ::testing::Test {
    // Listings flow freely here, and the fake plug-in is installed before the entry sequence, so
    // it is in place when the game starts.
    MenuRig rig{false, true};
    std::shared_ptr<game::ContentShop> open() {
        rig.stack->pushContentAndStart(mv::Value("Screens.PopupBottom.PopupBottom"));
        const mv::Value params = mv::record({{"data", kCoins}});
        rig.stack->pushContentAndStart(mv::Value("Screens.ContentShop.ContentShop"), mv::Args(&params, 1));
        rig.wait(600);
        return std::dynamic_pointer_cast<game::ContentShop>(rig.stack->peekContent());
    }
    // Taps Share and answers the login; the feed dialog is then open.
    void share(game::ContentShopCell& row) {
        rig.tap(*row.buyButton);
        // These frames let the tap turn into a login call; socialLogin() then answers the listener
        // which that call left with the plug-in.
        rig.frames(2);
        rig.socialLogin();
        // A failed ASSERT returns from this helper only; the calling test runs on.
        ASSERT_GE(rig.socialCalls("showDialog"), 1u);
    }
    // The event goes to the listener of the last login, so share() has to come first. The response
    // URL decides the outcome: success with a post id grants the gift, cancelled does not.
    void answerDialog(const char* response) {
        rig.socialEvent(mv::record({{"type", "dialog"}, {"response", response}}));
    }
};

TEST_F(ShareTest, AMadePostGrantsTheGiftOnceAndTheButtonNeverComesBack) {
    const auto shop = open();
    auto& row = cell(*shop, 5);
    int announced = 0;
    const auto listeners =
        mv::record({{"kDidBuyFacebookNotification", [&announced](mv::Args) { ++announced; }}});
    mvlibrary::NotificationCentre::defaultCentre(rig.engine)->registerListeners(listeners);
    const double before = rig.balance("kCreditSoftCurrency");
    share(row);
    EXPECT_FALSE(row.buyButton->isEnabled()) << "no second post while one is pending";
    EXPECT_FALSE(row.buyFacebookText->isVisible);
    answerDialog("fbconnect://success?post_id=1_2");
    EXPECT_EQ(rig.balance("kCreditSoftCurrency"), before + 8000);
    EXPECT_EQ(announced, 1) << "the credit buttons hear of it";
    // Hidden is more than disabled: a disabled button marks a pending post and comes back after a
    // cancel, a hidden one marks the gift as taken.
    EXPECT_FALSE(row.buyButton->isVisible);
    ASSERT_NE(rig.engine.nativeUI().currentAlert(), nullptr);
    EXPECT_EQ(rig.engine.nativeUI().currentAlert()->title, "Success");
    EXPECT_EQ(rig.engine.nativeUI().currentAlert()->message, "Message posted!");
    rig.engine.nativeUI().answerAlert(1);
    shop->finish();
    rig.wait(600);
    // This shop has new cells, so the hidden button must come from a state kept outside the closed
    // shop.
    const auto later = open();
    EXPECT_FALSE(cell(*later, 5).buyButton->isVisible) << "and in every later shop";
    EXPECT_FALSE(cell(*later, 5).buyFacebookText->isVisible);
    EXPECT_EQ(text(cell(*later, 5).description), "8000 coins");
    // The callback refers to the local counter, so it is taken off before the counter goes out of
    // scope.
    mvlibrary::NotificationCentre::defaultCentre(rig.engine)->deregisterListeners(listeners);
}

TEST_F(ShareTest, ACancelledPostBringsTheButtonBackAndGrantsNothing) {
    const auto shop = open();
    auto& row = cell(*shop, 5);
    const double before = rig.balance("kCreditSoftCurrency");
    share(row);
    answerDialog("fbconnect://cancelled");
    EXPECT_TRUE(row.buyButton->isEnabled());
    EXPECT_TRUE(row.buyButton->isVisible);
    EXPECT_TRUE(row.buyFacebookText->isVisible);
    EXPECT_EQ(rig.balance("kCreditSoftCurrency"), before);
    EXPECT_EQ(rig.engine.nativeUI().currentAlert(), nullptr);
}

TEST_F(ShareTest, AnAnswerAfterTheShopClosedStillGrantsTheGift) {
    const auto shop = open();
    const double before = rig.balance("kCreditSoftCurrency");
    share(cell(*shop, 5));
    // The test still holds the shop pointer, so the answer below meets a shop that is closed but
    // not destroyed.
    shop->finish();
    rig.wait(600);
    ASSERT_TRUE(rig.stack->isEmpty());
    answerDialog("fbconnect://success?post_id=1_2");
    EXPECT_EQ(rig.balance("kCreditSoftCurrency"), before + 8000);
    ASSERT_NE(rig.engine.nativeUI().currentAlert(), nullptr);
    EXPECT_EQ(rig.engine.nativeUI().currentAlert()->title, "Success");
}

}  // namespace
