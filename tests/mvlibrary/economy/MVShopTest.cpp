// The shop's credits path and its offers: alerts, notifications and hits in the order they come.

#include "mvlibrary/economy/MVShop.h"

#include "mvlibrary/ShopRig.h"
#include "platform/io/Files.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using testing_support::credit;
using testing_support::ShopRig;
using Lines = std::vector<std::string>;

namespace {

// What rig.alert() answers while no alert is showing, so a case can expect the absence of one like
// any other text.
const std::string kNoAlert = "none";
// The rig writes an alert as title, message and bracketed buttons, parted by bars. Buttons count
// from 1: here 1 refuses the offer and 2 accepts it.
const std::string kOffer =
    "Oops! | Not enough credits, would you like to buy this item? | [Maybe later...] [Yes, please!]";

struct CreditsCase {
    const char* what;
    const char* product;
    double gems;  // the balance of kCreditHardCurrency before buying
    // A string names the catalogue product to offer when the credits fall short. The value true
    // names none, so the buyer gets the plain alert with a single OK.
    mv::Value offerIAP;
    int answer;         // the button pressed on the alert (0: cancelled, -1: none pressed)
    std::string alert;  // the alert shown by buy
    // The log is read twice: once when buy has returned, once after the alert is answered. A line
    // that comes too early or too late therefore fails its case even if the text is right.
    Lines beforeReturn, afterAnswer;
};

TEST(ShopCreditsPath, EachCaseShowsItsAlertAndPostsAndSendsInOrder) {
    const CreditsCase cases[] = {
        {"enough credits",
         "kProductRevive",
         1,
         mv::Value(true),
         -1,
         kNoAlert,
         {"hit MV-Product Virtual Purchase kProductRevive", "ShopNotificationDidBuy kProductRevive"},
         {}},
        {"short, offer accepted",
         "kProductRevive",
         0,
         mv::Value("kProductSoftCurrencyPack1"),
         2,
         kOffer,
         {},
         {"hit MV-IAP Offer Accepted kProductSoftCurrencyPack1",
          "ShopNotificationWillBuyIAP kProductSoftCurrencyPack1",
          "hit MV-In App Purchase Request net.test.iap.softcurrencypack1",
          // the platform's store answers in the same frame
          "ShopNotificationDidBuy kProductSoftCurrencyPack1",
          "hit MV-In App Purchase Purchase net.test.iap.softcurrencypack1",
          "hit MV-Product IAP net.test.iap.softcurrencypack1"}},
        {"short, offer refused",
         "kProductRevive",
         0,
         mv::Value("kProductSoftCurrencyPack1"),
         1,
         kOffer,
         {},
         {"hit MV-IAP Offer Refused kProductSoftCurrencyPack1",
          "ShopNotificationDidNotBuy kProductSoftCurrencyPack1"}},
        {"short, offer cancelled",
         "kProductRevive",
         0,
         mv::Value("kProductSoftCurrencyPack1"),
         0,
         kOffer,
         {},
         {}},
        {"short, no store product",
         "kProductRevive",
         0,
         mv::Value(true),
         1,
         "Oops! | Not enough credits to make purchase. | [OK]",
         {"ShopNotificationDidNotBuy kProductRevive"},
         {}},
        {"short, offered name not in the catalogue",
         "kProductRevive",
         0,
         mv::Value("kNoSuchPack"),
         1,
         "Oops! | Not enough credits to make purchase. | [OK]",
         {"ShopNotificationDidNotBuy kProductRevive"},
         {}},
    };
    for (const CreditsCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh rig, so balances, purchase counts and open alerts do not carry
        // over from the case before.
        ShopRig rig;
        const auto shop = rig.shop();
        ASSERT_NE(shop, nullptr);
        rig.engine.runFrame();  // the listings arrive
        ASSERT_TRUE(rig.credits()->setCredits("kCreditHardCurrency", c.gems));
        // take() empties the log as it answers it. This call drops the lines of the set-up,
        // leaving those of buy for the comparison.
        rig.take();
        shop->buy(rig.products()->getProduct(c.product), false, c.offerIAP);
        EXPECT_EQ(rig.take(), c.beforeReturn);
        EXPECT_EQ(rig.alert(), c.alert);
        // A 0 is still passed on, as a cancelled alert; the -1 of the case without an alert skips
        // the step, and the second take() then checks that nothing trails behind.
        if (c.answer >= 0) rig.answer(c.answer);
        EXPECT_EQ(rig.take(), c.afterAnswer);
    }
}

TEST(ShopCreditsPath, ABoughtCreditProductIsChargedGrantedAndCountedBeforeBuyReturns) {
    ShopRig rig;
    const auto shop = rig.shop();
    const mv::TablePtr gift = rig.products()->getProduct("kProductSoftCurrencyPackFacebook");
    shop->buy(gift, false, false, false);
    // No frame runs between buy and these checks, so the grant, the save to disk and the count
    // must be done inside the call. The balance goes from 500 to 8500, a grant of 8000.
    EXPECT_EQ(rig.coins(), 8500);
    EXPECT_EQ(rig.balanceOnDisk("kCreditSoftCurrency"), 8500);
    EXPECT_EQ(rig.products()->getPurchaseCount(gift), 1);
    EXPECT_EQ(rig.take(), (Lines{"hit MV-Product Virtual Purchase kProductSoftCurrencyPackFacebook",
                                 "ShopNotificationDidBuy kProductSoftCurrencyPackFacebook"}));

    // Owned now: the second time is refused before any payment is chosen, store or credits.
    for (bool isIAP : {false, true}) {
        shop->buy(gift, isIAP);
        EXPECT_EQ(rig.take(), Lines{"ShopNotificationDidNotBuy kProductSoftCurrencyPackFacebook"});
        EXPECT_EQ(rig.alert(), "Attention | You already bought this item. | [OK]");
        rig.answer(1);
        EXPECT_TRUE(rig.take().empty()) << "nothing more on closing";
    }
    EXPECT_EQ(rig.coins(), 8500);
}

TEST(ShopCreditsPath, OwnedRemoveAdsIsNotRequestedFromTheStore) {
    ShopRig rig;
    const auto shop = rig.shop();
    // The product was never bought in this rig; the balance alone makes it count as owned. The
    // missing request hit below shows that the store was not asked.
    ASSERT_TRUE(rig.credits()->setCredits("kCreditNoAds", 100));
    shop->buy(rig.products()->getProduct("kProductRemoveAds"), true);
    EXPECT_EQ(rig.take(), Lines{"ShopNotificationDidNotBuy kProductRemoveAds"});
    EXPECT_EQ(rig.alert(), "Attention | You already bought this item. | [OK]");
}

TEST(ShopCreditsPath, AProductWithAnalyticsDisabledSendsNoVirtualPurchaseHit) {
    ShopRig rig;
    const auto shop = rig.shop();
    for (bool disabled : {true, false}) {
        // The record is consumable, so the second round is not refused as already owned.
        auto product = mv::record({{"name", "kSwordUpgradable"},
                                   {"consumable", true},
                                   {"disableAnalytics", disabled},
                                   {"chargeCredits", mv::list({credit("kCreditSoftCurrency", 100)})}});
        // This record is built by hand instead of being fetched with getProduct, so it is given
        // the product functions here before buy gets it.
        rig.products()->addProductFunctions(product);
        // The balance covers the price in both rounds, so the offer named here plays no part: 500
        // - 100 - 100 leaves the 300 checked at the end.
        shop->buy(product, false, "kProductSoftCurrencyPack1");
        const Lines bought = {"ShopNotificationDidBuy kSwordUpgradable"};
        const Lines hitAndBought = {"hit MV-Product Virtual Purchase kSwordUpgradable", bought[0]};
        EXPECT_EQ(rig.take(), disabled ? bought : hitAndBought);
    }
    EXPECT_EQ(rig.coins(), 300);
}

TEST(ShopCreditsPath, ABooleanInTheMessagesPlaceBlocksTheIndicatorOfTheOfferedStorePurchase) {
    ShopRig rig;
    const auto shop = rig.shop();
    rig.engine.runFrame();
    // Revive costs hard currency, so a balance of 0 forces the offer.
    ASSERT_TRUE(rig.credits()->setCredits("kCreditHardCurrency", 0));
    shop->buy(rig.products()->getProduct("kProductRevive"), false, "kProductSoftCurrencyPack1", true);
    EXPECT_EQ(rig.alert(), kOffer) << "the default message, not the boolean";
    rig.answer(2);
    EXPECT_TRUE(rig.indicator()) << "the offer's store purchase runs with the indicator";
}

TEST(ShopCreditsPath, APurchaseThatCannotBeSavedChangesNothingAndIsNotBought) {
    ShopRig rig;
    const auto shop = rig.shop();
    const mv::TablePtr revive = rig.products()->getProduct("kProductRevive");
    // A folder where the joint write's side file must go: the write cannot be made.
    std::filesystem::create_directories(rig.doc("MVCreditsFile.json-joint"));
    rig.take();
    // The balance of 1 would pay for the revive, so the refusal below comes from the failed save
    // and not from a lack of credits.
    shop->buy(revive, false, true);
    EXPECT_EQ(rig.take(), Lines{"ShopNotificationDidNotBuy kProductRevive"});
    // Memory and disk are compared separately: a charge kept in memory after the failed write
    // would leave the two apart, and the next successful save could then store it.
    EXPECT_EQ(rig.credits()->getCredits("kCreditHardCurrency"), 1);
    EXPECT_EQ(rig.balanceOnDisk("kCreditHardCurrency"), 1);
    EXPECT_EQ(rig.products()->getPurchaseCount(revive), 0);
}

TEST(ShopSellAndRefund, SellingAndRefundingMoveCreditsBackAndPost) {
    ShopRig rig;
    const auto shop = rig.shop();
    const mv::TablePtr gem = rig.products()->getProduct("kGemForCoins");
    shop->buy(gem);
    rig.take();
    shop->sellWithCredits(gem);
    EXPECT_EQ(rig.take(), Lines{"ShopNotificationDidSell kGemForCoins"});
    // The sale gives back the full price, which puts the coins at their starting 500 again.
    EXPECT_EQ(rig.coins(), 500);
    shop->buy(gem);
    rig.take();
    shop->refundWithCredits(gem);
    EXPECT_EQ(rig.take(), Lines{"ShopNotificationDidRefund kGemForCoins"});
    EXPECT_EQ(rig.credits()->getCredits("kCreditNoAds"), 2) << "the first sale kept its extra";
    // Nothing left to take back: nothing happens.
    ASSERT_TRUE(rig.credits()->setCredits("kCreditHardCurrency", 0));
    shop->sellWithCredits(gem);
    EXPECT_TRUE(rig.take().empty());
}

TEST(ShopBuy, AMissingProductIsNotAvailableAndSaysSoWhenTheAlertCloses) {
    ShopRig rig;
    const auto shop = rig.shop();
    rig.take();
    shop->buy(nullptr);
    EXPECT_EQ(rig.alert(), "Error | Product not available | [OK]");
    // The notification waits for the alert to close. Cancelling with 0 is enough to release it,
    // and it carries nil since there is no product to name.
    EXPECT_TRUE(rig.take().empty());
    rig.answer(0);
    EXPECT_EQ(rig.take(), Lines{"ShopNotificationProductNotAvailable nil"});
}

}  // namespace
