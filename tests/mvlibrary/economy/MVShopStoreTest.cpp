// The shop's store path over the platform's store in a Google build, on the virtual clock: listings,
// purchases, failures, time-outs, consumption, restore, and grants that are neither lost nor doubled.

#include "mvlibrary/ShopRig.h"
#include "mvlibrary/economy/MVShop.h"
#include "platform/device/NativeUI.h"
#include "platform/io/Files.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using platform::PurchaseOutcome;
using testing_support::ShopRig;
using testing_support::snapshot;
using testing_support::StoreShop;
using Lines = std::vector<std::string>;

namespace {

const std::string kPack = "net.test.iap.softcurrencypack1";
const std::string kNoAds = "net.test.iap.nonconsumable.removeads";

// The lines a test expects from take(), which hands over the notifications and analytics hits
// recorded since the previous call. Comparing whole lists also fixes their order and shows up
// anything extra.
const std::string kWill = "ShopNotificationWillBuyIAP kProductSoftCurrencyPack1";
const std::string kRequest = "hit MV-In App Purchase Request " + kPack;
const std::string kDidBuy = "ShopNotificationDidBuy kProductSoftCurrencyPack1";
const std::string kDidNotBuy = "ShopNotificationDidNotBuy kProductSoftCurrencyPack1";
const Lines kPurchaseHits = {"hit MV-In App Purchase Purchase " + kPack, "hit MV-Product IAP " + kPack};

// Takes the left list by value and appends to that copy, so the shared constants stay unchanged
// when a test joins them.
Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Gives the same outcome to every request until another answerer is set. Tests later pass an empty
// one, after which purchases succeed again.
void answerWith(ShopRig& rig, PurchaseOutcome outcome) {
    rig.engine.store().setAnswerer([outcome](const std::string&) { return outcome; });
}

TEST(ShopStorePath, AConsumableIsGrantedConsumedAndFinishedAndTheIndicatorGoesOffOnConsumption) {
    StoreShop rig;
    EXPECT_TRUE(rig.s->getLocalizedIAPPrice(rig.pack()).isNil()) << "no listings yet";
    // The store has not listed its products yet, so the pack is kept waiting under the loading
    // timer instead of being requested.
    rig.buyPack();  // before the listings arrived
    EXPECT_EQ(rig.take(), (Lines{kWill, kRequest}));
    EXPECT_TRUE(rig.indicator());
    EXPECT_TRUE(rig.s->timerRunning("loadingProductsTimer"));
    rig.engine.runFrame();  // the listings: the waiting pack goes through the store path again
    // The waiting pack starts over from the beginning, so the same two lines appear a second time
    // for one tap.
    EXPECT_EQ(rig.take(), (Lines{kWill, kRequest}));
    EXPECT_FALSE(rig.s->timerRunning("loadingProductsTimer"));
    EXPECT_TRUE(rig.s->timerRunning("purchaseTransactionTimer"));
    EXPECT_EQ(rig.s->getLocalizedIAPPrice(rig.pack()), mv::Value("$0.99"));
    EXPECT_EQ(rig.s->getLocalizedIAPPrice(mv::Value(kNoAds)), mv::Value("$2.99"));

    rig.engine.runFrame();  // purchased: granted, consumption asked for, reported, finished
    EXPECT_EQ(rig.take(), Lines{kDidBuy} + kPurchaseHits);
    // The pack grants 40000 coins on top of the starting 500, and the balance is already on disk
    // in the same frame.
    EXPECT_EQ(rig.coins(), 40500);
    EXPECT_EQ(rig.balanceOnDisk("kCreditSoftCurrency"), 40500);
    EXPECT_FALSE(rig.s->timerRunning("purchaseTransactionTimer"));
    EXPECT_TRUE(rig.indicator()) << "on until the store confirms the consumption";
    EXPECT_TRUE(rig.engine.store().unfinishedTransactions().size() == 1) << "the consumed answer is queued";

    rig.engine.runFrame();  // consumed
    EXPECT_FALSE(rig.indicator());
    EXPECT_FALSE(rig.engine.store().owns(kPack));
    EXPECT_TRUE(rig.engine.store().unfinishedTransactions().empty());
    // A granted transaction is remembered only until the store confirms it, because up to then it
    // may be delivered again.
    EXPECT_EQ(rig.s->grantedTransactions()->count(), 0u) << "confirmed: nothing left to remember";
    EXPECT_TRUE(rig.take().empty());
    EXPECT_EQ(rig.products()->getPurchaseCount(rig.pack()), 1);
}

TEST(ShopStorePath, AnIdentifierTheStoreDoesNotListIsNotAvailable) {
    ShopRig rig({}, nullptr, false);
    // The catalogue is cut to its first entry before the shop exists, since the shop asks for the
    // listings as it starts.
    rig.engine.store().setCatalogue({testing_support::storeCatalogue()[0]});  // no coin pack
    const auto shop = rig.shop();
    rig.engine.runFrame();
    rig.take();
    shop->buy(rig.products()->getProduct("kProductSoftCurrencyPack1"), true);
    EXPECT_EQ(rig.take(), (Lines{kWill, kRequest}));
    EXPECT_EQ(rig.alert(), "Error | Product not available | [OK]");
    EXPECT_FALSE(rig.indicator());
    rig.answer(1);
    // The notification is posted when the alert is answered, not when it appears.
    EXPECT_EQ(rig.take(), Lines{"ShopNotificationProductNotAvailable kProductSoftCurrencyPack1"});
}

TEST(ShopStorePath, ListingsHeldFor90SecondsEndInNotAvailableAndTheStoreIsAskedAgain) {
    ShopRig rig;
    rig.engine.store().holdListings(true);  // before the shop asks
    const auto shop = rig.shop();
    const mv::TablePtr pack = rig.products()->getProduct("kProductSoftCurrencyPack1");
    rig.engine.runFrame();
    shop->buy(pack, true);
    // Stops 100 ms short of the 90 seconds to show that nothing happens early; the 200 ms below
    // carry the clock past the limit.
    rig.runFor(89900);
    EXPECT_EQ(rig.alert(), "none");
    EXPECT_TRUE(rig.indicator());
    rig.runFor(200);
    EXPECT_EQ(rig.alert(), "Error | Product not available | [OK]");
    EXPECT_FALSE(rig.indicator());
    EXPECT_EQ(shop->waitingProduct(), nullptr);
    rig.answer(0);
    EXPECT_EQ(rig.take(),
              (Lines{kWill, kRequest, "ShopNotificationProductNotAvailable kProductSoftCurrencyPack1"}));

    // The store answers now: a new request reaches it and the purchase goes through.
    EXPECT_FALSE(rig.transaction()->listingPending());
    // The time-out also gave up the old listing request, so the next purchase can ask again
    // instead of joining one that will not be answered.
    rig.engine.store().holdListings(false);
    shop->buy(pack, true);
    rig.engine.runFrames(3);
    EXPECT_EQ(rig.coins(), 40500);
}

TEST(ShopStorePath, APurchaseUnansweredFor90SecondsIsNotBoughtAndItsLateAnswerIsGrantedOnce) {
    StoreShop rig;
    rig.engine.runFrame();
    answerWith(rig, {.state = "pending"});
    rig.take();
    rig.buyPack();
    // Just past the purchase time-out. The shop reports the pack as not bought, yet the store
    // still has the purchase pending.
    rig.runFor(90000 + 50);
    EXPECT_EQ(rig.take(), (Lines{kWill, kRequest, kDidNotBuy}));
    EXPECT_EQ(rig.alert(), "none");
    EXPECT_FALSE(rig.indicator());
    EXPECT_EQ(rig.coins(), 500);

    // From here the store answers the pending purchase. The user has been told otherwise, but the
    // purchase was made, so it is granted and reported as usual.
    rig.engine.store().setAnswerer({});
    rig.engine.runFrames(4);
    EXPECT_EQ(rig.take(), Lines{kDidBuy} + kPurchaseHits);
    EXPECT_EQ(rig.coins(), 40500);
    EXPECT_FALSE(rig.indicator());
}

TEST(ShopStorePath, FailuresShowTheirAlertAndAreHeard100msLater) {
    struct Case {
        double code;
        const char* text;
        std::string alert;
    };
    // Code 7 replaces the store's text with advice to restore, -1005 means the user backed out and
    // shows nothing, and another code, here 3, shows the store's own text.
    const Case cases[] = {
        {7, "Item already owned.",
         "You already own this item! | You already own this item! Go to the settings screen and use the "
         "restore "
         "purchase function. | [OK]"},
        {-1005, "User cancelled", "none"},
        {3, "Card declined", "Transaction failed | Card declined | [OK]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        StoreShop rig;
        rig.engine.runFrame();
        answerWith(rig, {.state = "failed", .errorType = c.code, .errorString = c.text});
        rig.buyPack();
        rig.engine.runFrame();  // the failed transaction
        EXPECT_EQ(rig.alert(), c.alert);
        // At this point only the lines of the request are there; the failure is posted after the
        // 100 ms that follow.
        EXPECT_EQ(rig.take(), (Lines{kWill, kRequest}));
        rig.runFor(100);
        EXPECT_EQ(rig.take(), Lines{kDidNotBuy});
        EXPECT_FALSE(rig.indicator());
        // A failed transaction has to be finished too, or the store would keep it and deliver it
        // again.
        EXPECT_TRUE(rig.engine.store().unfinishedTransactions().empty()) << "finished";
        EXPECT_EQ(rig.coins(), 500);
    }
}

TEST(ShopStorePath, ACancelledPurchaseIsHeardAtOnceWithoutAlert) {
    StoreShop rig;
    rig.engine.runFrame();
    answerWith(rig, {.state = "cancelled"});
    rig.buyPack();
    // Unlike a failure with the cancel code, the cancelled state is posted in the same frame,
    // without the 100 ms delay.
    rig.engine.runFrame();
    EXPECT_EQ(rig.take(), (Lines{kWill, kRequest, kDidNotBuy}));
    EXPECT_EQ(rig.alert(), "none");
    EXPECT_FALSE(rig.s->timerRunning("purchaseTransactionTimer"));
}

TEST(ShopRestore, RemoveAdsIsGrantedAgainEachTimeAndPurchasesMeanwhileCountAsRestores) {
    StoreShop rig;
    rig.engine.runFrame();
    const mv::TablePtr noAds = rig.products()->getProduct("kProductRemoveAds");
    rig.s->buy(noAds, true);
    rig.engine.runFrame();
    EXPECT_EQ(rig.credits()->getCredits("kCreditNoAds"), 100);
    EXPECT_FALSE(rig.indicator());
    rig.take();
    // Each restore delivers the purchase again and grants another 100: 100 + 100 = 200, then 300.
    // The purchase count rises with it and reaches 3 together with the original purchase.
    for (double expected : {200, 300}) {
        rig.s->restore();
        EXPECT_TRUE(rig.indicator());
        rig.engine.runFrame();
        EXPECT_EQ(rig.credits()->getCredits("kCreditNoAds"), expected);
        EXPECT_EQ(rig.take(),
                  (Lines{"ShopNotificationDidBuy kProductRemoveAds",
                         "hit MV-In App Purchase Restore " + kNoAds, "hit MV-Product IAP " + kNoAds}));
    }
    EXPECT_EQ(rig.products()->getPurchaseCount(noAds), 3);
    // The pack is bought for the first time, but the restore mode is still on, so its hit says
    // Restore where it would say Purchase.
    rig.buyPack();  // within the restore mode
    rig.engine.runFrame();
    EXPECT_EQ(rig.take(), (Lines{kWill, kRequest, kDidBuy, "hit MV-In App Purchase Restore " + kPack,
                                 "hit MV-Product IAP " + kPack}));
    // After these 10 seconds the mode has ended, so the next purchase is logged as a purchase
    // again.
    rig.runFor(10000);
    EXPECT_FALSE(rig.indicator());
    EXPECT_FALSE(rig.transaction()->logAsRestore());
    rig.buyPack();
    rig.engine.runFrame();
    EXPECT_EQ(rig.take(), (Lines{kWill, kRequest, kDidBuy} + kPurchaseHits));
}

TEST(ShopStoreGrants, AGrantThatCannotBeSavedLeavesTheTransactionToTheStoreForTheNextStart) {
    testing_support::TempDir documents;
    {
        StoreShop rig(documents.path());
        rig.engine.runFrame();
        // A folder under the joint file's name makes the saving of the grant fail, while the store
        // itself can still complete the purchase.
        std::filesystem::create_directories(rig.doc("MVCreditsFile.json-joint"));
        rig.buyPack();
        rig.engine.runFrame();
        EXPECT_EQ(rig.take(), (Lines{kWill, kRequest, kDidNotBuy}));
        EXPECT_FALSE(rig.indicator());
        EXPECT_EQ(rig.coins(), 500);
        // The transaction is left unfinished on purpose: it is the only remaining proof of the
        // payment, and the store delivers an unfinished transaction again at the next start.
        EXPECT_EQ(rig.engine.store().unfinishedTransactions().size(), 1u) << "not finished";
        EXPECT_TRUE(rig.engine.store().owns(kPack)) << "not consumed";
        ASSERT_FALSE(rig.errorHits().empty());
        EXPECT_NE(rig.errorHits().back().find("could not be saved"), std::string::npos)
            << rig.errorHits().back();
        std::filesystem::remove(rig.doc("MVCreditsFile.json-joint"));
    }
    StoreShop later(documents.path());
    // The store delivers by itself, so the lines hold no new request, and the pack has been
    // charged once over both launches.
    later.engine.runFrames(3);
    EXPECT_EQ(later.take(), Lines{kDidBuy} + kPurchaseHits);
    EXPECT_EQ(later.coins(), 40500);
    EXPECT_FALSE(later.engine.store().owns(kPack));
    EXPECT_EQ(later.engine.store().charged(kPack), 1);
}

TEST(ShopStoreGrants, AGrantThatCannotBeSavedSaysSoAndTheNextTapGrantsThatPurchaseChargedOnce) {
    StoreShop rig;
    rig.engine.runFrame();
    std::filesystem::create_directories(rig.doc("MVCreditsFile.json-joint"));
    rig.buyPack();
    rig.engine.runFrame();
    EXPECT_EQ(rig.take(), (Lines{kWill, kRequest, kDidNotBuy}));
    const platform::Alert* alert = rig.engine.nativeUI().currentAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title, "Not saved");
    EXPECT_NE(alert->message.find("tap it again"), std::string::npos) << alert->message;
    ASSERT_TRUE(rig.engine.nativeUI().answerAlert(1));

    rig.buyPack();  // still not writable: the same purchase is tried again, and refused again
    // No WillBuy and no request line: the tap goes back to the purchase already made and does not
    // ask the store for another.
    EXPECT_EQ(rig.take(), Lines{kDidNotBuy});
    EXPECT_NE(rig.engine.nativeUI().currentAlert(), nullptr);
    ASSERT_TRUE(rig.engine.nativeUI().answerAlert(1));

    std::filesystem::remove(rig.doc("MVCreditsFile.json-joint"));
    rig.buyPack();  // granted now, from the purchase the store made: no second request
    EXPECT_EQ(rig.take(), Lines{kDidBuy} + kPurchaseHits);
    rig.engine.runFrames(2);
    EXPECT_EQ(rig.coins(), 40500);
    EXPECT_EQ(rig.balanceOnDisk("kCreditSoftCurrency"), 40500);
    // Three taps, one charge. The later two worked on the first one's transaction.
    EXPECT_EQ(rig.engine.store().charged(kPack), 1);
    EXPECT_FALSE(rig.engine.store().owns(kPack)) << "consumed";
    EXPECT_TRUE(rig.engine.store().unfinishedTransactions().empty());
    EXPECT_EQ(rig.engine.nativeUI().currentAlert(), nullptr);
}

// Copies the folder `from` to `to` the moment a grant is on the disk, before the store hears of it:
// what a crash there leaves.
void copyAtGrant(StoreShop& rig, const std::string& from, const std::string& to) {
    // The listener runs on the DidBuy notification, after the saving and before the transaction is
    // finished. It copies both paths into itself because it outlives this call.
    mvlibrary::NotificationCentre::defaultCentre(rig.engine)
        ->registerListener(mvlibrary::kNotificationDidBuy, mv::Value([from, to](mv::Args) -> mv::Value {
                               snapshot(from, to);
                               return {};
                           }));
}

TEST(ShopStoreGrants, ATransactionDeliveredAgainAfterItsGrantIsOnlyFinishedAndConsumed) {
    testing_support::TempDir first, crashed;
    {
        StoreShop rig(first.path());
        // Registered before the purchase, so the copy is taken at its grant. The rig then runs on
        // normally, and only the copied folder has the look of a crash.
        copyAtGrant(rig, first.path(), crashed.path());
        rig.buyPack();
        rig.engine.runFrames(3);
        EXPECT_EQ(rig.coins(), 40500);
    }
    StoreShop later(crashed.path());
    EXPECT_EQ(later.coins(), 40500);
    // The grant and the memory of its transaction were saved together, so the restarted shop knows
    // that what the store is about to deliver has been paid out.
    EXPECT_EQ(later.s->grantedTransactions()->count(), 1u);
    EXPECT_TRUE(later.engine.store().owns(kPack));
    later.engine.runFrames(3);
    // The redelivery is recognised by its transaction and goes straight to consuming and
    // finishing.
    EXPECT_TRUE(later.take().empty()) << "nothing granted, nothing posted";
    EXPECT_EQ(later.coins(), 40500);
    EXPECT_EQ(later.products()->getPurchaseCount(later.pack()), 1);
    EXPECT_FALSE(later.engine.store().owns(kPack));
    EXPECT_TRUE(later.engine.store().unfinishedTransactions().empty());
    EXPECT_EQ(later.s->grantedTransactions()->count(), 0u);
}

// The transactions the shop's document lists on disk.
std::size_t listedOnDisk(const StoreShop& rig) {
    // Reads the list from the saved document, as a restarted shop would. A document without the
    // list counts as 0.
    const mv::Value doc = rig.onDisk(std::string(mvlibrary::MVShop::kFileName));
    const mv::TablePtr granted = doc.isTable() ? doc.table()->table("granted") : nullptr;
    return granted ? granted->count() : 0;
}

TEST(ShopStoreGrants, ATransactionTheStoreConfirmedBeforeAKillIsDroppedAtTheNextStartAndNotGrantedAgain) {
    struct Case {
        const char* product;
        double coins;
        bool consumed;  // the confirmation: consumption, else the finishing
    };
    // The pack is confirmed by its consumption and remove-ads, which is not consumed, by its
    // finishing. The coins stay at 500 for remove-ads because it grants another credit.
    const Case cases[] = {{"kProductSoftCurrencyPack1", 40500, true}, {"kProductRemoveAds", 500, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        testing_support::TempDir first, crashed;
        {
            StoreShop rig(first.path());
            // The store has confirmed; the shop's document still lists the transaction: a kill there.
            const auto layer = rig.transaction();
            if (c.consumed) {
                // Wraps the shop's own handler: the capture keeps the handler installed so far,
                // the folder is copied first, and then the handler runs. Calling it before the
                // copy would already have taken the transaction off the list.
                layer->onConsumed = [&, original = layer->onConsumed](const std::string& p) {
                    snapshot(first.path(), crashed.path());
                    original(p);
                };
            } else {
                layer->onFinished = [&, original = layer->onFinished](const std::string& p,
                                                                      const std::string& t) {
                    snapshot(first.path(), crashed.path());
                    original(p, t);
                };
            }
            rig.engine.runFrame();
            rig.s->buy(rig.products()->getProduct(c.product), true);
            rig.engine.runFrames(3);
            EXPECT_EQ(listedOnDisk(rig), 0u);
        }
        StoreShop later(crashed.path());
        // The copy disagrees with itself: the shop still lists the transaction while the store has
        // nothing left to deliver. Without a clean-up at the start, the entry would stay for good.
        ASSERT_EQ(listedOnDisk(later), 1u) << "the kill left it listed";
        EXPECT_TRUE(later.engine.store().unfinishedTransactions().empty());
        later.engine.runFrames(3);
        EXPECT_EQ(listedOnDisk(later), 0u);
        EXPECT_EQ(later.s->grantedTransactions()->count(), 0u);
        EXPECT_TRUE(later.take().empty()) << "nothing granted, nothing posted";
        EXPECT_EQ(later.coins(), c.coins);
        EXPECT_EQ(later.products()->getPurchaseCount(later.products()->getProduct(c.product)), 1);
    }
}

TEST(ShopStoreGrants, AnOlderStoreRecordPutBackDeliversAgainWhatWasGrantedAndNothingIsGrantedTwice) {
    // Each store record the purchase went through, from the grant to its confirmation; every one of
    // them put back in turn, by hand or by a damaged record's restoration, must grant nothing more.
    struct Case {
        const char* product;
        double coins;
    };
    const Case cases[] = {{"kProductSoftCurrencyPack1", 40500}, {"kProductRemoveAds", 500}};
    for (const Case& c : cases) {
        testing_support::TempDir first;
        std::vector<std::string> records;
        {
            StoreShop rig(first.path());
            const std::string account = first / "store-account.json";
            mvlibrary::NotificationCentre::defaultCentre(rig.engine)
                ->registerListener(mvlibrary::kNotificationDidBuy, mv::Value([&](mv::Args) -> mv::Value {
                                       // The store's record at the moment of the grant, with the
                                       // transaction not yet finished.
                                       records.push_back(platform::files::read(account).value_or(""));
                                       return {};
                                   }));
            rig.engine.runFrame();
            rig.s->buy(rig.products()->getProduct(c.product), true);
            rig.engine.runFrames(3);
            records.push_back(platform::files::read(first / "store-account.json-good").value_or(""));
            ASSERT_EQ(rig.s->grantedTransactions()->count(), 0u) << "confirmed";
            // After the confirmation the transaction moves from the granted to the settled ones.
            // That memory is what recognises it when an older store record brings it back.
            ASSERT_EQ(rig.s->settledTransactions()->count(), 1u);
        }
        for (std::size_t i = 0; i < records.size(); ++i) {
            SCOPED_TRACE(std::string(c.product) + ", record " + std::to_string(i));
            testing_support::TempDir later;
            // Each round starts from a fresh copy of the final folder and exchanges the store's
            // record alone, so the shop knows more than the store does.
            snapshot(first.path(), later.path());
            ASSERT_TRUE(platform::files::write(later / "store-account.json", records[i]).ok());
            StoreShop rig(later.path());
            rig.engine.runFrames(3);
            EXPECT_TRUE(rig.take().empty()) << "nothing granted, nothing posted";
            EXPECT_EQ(rig.coins(), c.coins);
            EXPECT_EQ(rig.products()->getPurchaseCount(rig.products()->getProduct(c.product)), 1);
            EXPECT_TRUE(rig.engine.store().unfinishedTransactions().empty()) << "finished again";
        }
    }
}

// A purchase left pending at exit and answered in a later launch: the store record from while it was
// pending, put back, answers it again under the transaction the shop settled, so it is only confirmed.
TEST(ShopStoreGrants, APendingPurchaseAnsweredAgainFromAnOlderStoreRecordIsNotGrantedTwice) {
    testing_support::TempDir dir;
    const std::string account = dir / "store-account.json";
    {
        StoreShop rig(dir.path());
        rig.engine.runFrame();
        answerWith(rig, {.state = "pending"});
        rig.buyPack();
        rig.engine.runFrames(3);
        // The shop goes away with the purchase still open, so the answer comes in a later launch.
        ASSERT_EQ(rig.engine.store().pendingPurchases(), 1u);
    }
    // Read after the rig is gone, this is the record as the pending launch left it.
    const std::string whilePending = platform::files::read(account).value_or("");
    {
        StoreShop rig(dir.path());
        rig.engine.store().setAnswerer({});
        rig.engine.runFrames(4);
        ASSERT_EQ(rig.coins(), 40500);
        ASSERT_EQ(rig.s->settledTransactions()->count(), 1u);
        ASSERT_FALSE(rig.engine.store().owns(kPack));
    }
    // Turns the store back to the time before its answer, while the shop's document keeps the
    // transaction as settled.
    ASSERT_TRUE(platform::files::write(account, whilePending).ok());
    StoreShop rig(dir.path());
    // The store now answers the old pending purchase a second time. The pack is consumed and the
    // transaction finished again, but the coins stay at 40500 and the count at 1.
    rig.engine.store().setAnswerer({});
    rig.engine.runFrames(4);
    EXPECT_TRUE(rig.take().empty()) << "nothing granted, nothing posted";
    EXPECT_EQ(rig.coins(), 40500);
    EXPECT_EQ(rig.products()->getPurchaseCount(rig.pack()), 1);
    EXPECT_FALSE(rig.engine.store().owns(kPack)) << "consumed again";
    EXPECT_TRUE(rig.engine.store().unfinishedTransactions().empty()) << "finished again";
}

TEST(ShopStoreGrants, ATransactionTheStoreStillHoldsStaysListedUntilConfirmedAndIsNeverGrantedTwice) {
    testing_support::TempDir first, crashed;
    {
        StoreShop rig(first.path());
        copyAtGrant(rig, first.path(), crashed.path());
        rig.buyPack();
        rig.engine.runFrames(3);
    }
    {
        // The store cannot record the consumption: it still holds the pack after its delivery.
        std::filesystem::create_directories(crashed / "store-account.json-new/in-the-way");
        // The folder in the way keeps the store from writing its new record, so it goes on owning
        // the pack although the shop has asked for the consumption.
        StoreShop blocked(crashed.path());
        blocked.engine.runFrames(4);
        EXPECT_TRUE(blocked.engine.store().owns(kPack));
        EXPECT_EQ(listedOnDisk(blocked), 1u) << "the store may deliver it again";
        EXPECT_EQ(blocked.coins(), 40500);
        // Clears the way so that the next launch can record the consumption and the shop can drop
        // its entry.
        std::filesystem::remove_all(crashed / "store-account.json-new");
    }
    StoreShop later(crashed.path());
    later.engine.runFrames(4);
    EXPECT_EQ(later.coins(), 40500) << "delivered again, known, only consumed";
    EXPECT_EQ(later.balanceOnDisk("kCreditSoftCurrency"), 40500);
    EXPECT_FALSE(later.engine.store().owns(kPack));
    EXPECT_EQ(listedOnDisk(later), 0u);
    // Neither the crash nor the blocked launch led to a second charge.
    EXPECT_EQ(later.engine.store().charged(kPack), 1);
}

TEST(ShopStoreGrants, AFinishTheStoreCannotRecordKeepsTheTransactionListedAndItIsNotGrantedAgain) {
    testing_support::TempDir dir;
    {
        StoreShop rig(dir.path());
        // Granted and saved; from then on the store cannot write its record, so its finish fails.
        mvlibrary::NotificationCentre::defaultCentre(rig.engine)
            ->registerListener(mvlibrary::kNotificationDidBuy, mv::Value([&dir](mv::Args) -> mv::Value {
                                   std::filesystem::create_directories(dir /
                                                                       "store-account.json-new/in-the-way");
                                   return {};
                               }));
        rig.engine.runFrame();
        rig.s->buy(rig.products()->getProduct("kProductRemoveAds"), true);
        rig.engine.runFrames(3);
        // A finish that could not be written must not count in memory either, or the shop would
        // drop an entry whose transaction comes back after a restart.
        EXPECT_EQ(rig.engine.store().unfinishedTransactions().size(), 1u) << "held here as on the disk";
        EXPECT_EQ(listedOnDisk(rig), 1u) << "the store will deliver it again";
        // Removed only after both checks, so the first launch has no chance to finish the
        // transaction after all.
        std::filesystem::remove_all(dir / "store-account.json-new");
    }
    // The entry that stayed listed is what tells this redelivery apart from a new purchase. Once
    // the finish can be written, the entry goes as well.
    StoreShop later(dir.path());
    later.engine.runFrames(4);
    EXPECT_TRUE(later.take().empty()) << "delivered again, known, only finished";
    EXPECT_EQ(later.products()->getPurchaseCount(later.products()->getProduct("kProductRemoveAds")), 1);
    EXPECT_TRUE(later.engine.store().unfinishedTransactions().empty());
    EXPECT_EQ(listedOnDisk(later), 0u);
}

TEST(ShopStoreGrants, ACompletedTransactionOfNoCatalogueProductGrantsNothing) {
    StoreShop rig;
    rig.engine.runFrame();
    rig.take();
    // The answer is Granted although no credits move and nothing is posted; the unknown identifier
    // shows up only in the printed line.
    EXPECT_EQ(rig.s->transactionComplete("net.test.gone", "t-1"), mvlibrary::MVShop::Completion::Granted);
    EXPECT_TRUE(rig.take().empty());
    EXPECT_EQ(rig.printed->back(),
              "ERROR : MVShop : transactionComplete - product for id net.test.gone not found!");
    // A cancellation without a product is still posted, with nil in the place of the name.
    rig.s->transactionCancelled(mv::Value());
    EXPECT_EQ(rig.take(), Lines{"ShopNotificationDidNotBuy nil"});
}

}  // namespace
