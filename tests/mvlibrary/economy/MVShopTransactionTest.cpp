// The store transactions: the adapter of each build, its start, the requests the store cannot take,
// the listing request, and the reporting of Apple builds.

#include "mvlibrary/economy/MVShopTransaction.h"

#include "mvlibrary/ShopRig.h"
#include "mvlibrary/economy/MVAmazonIAP.h"
#include "mvlibrary/economy/MVDummyStore.h"
#include "mvlibrary/economy/MVGoogleIAPv3.h"
#include "platform/core/Events.h"
#include "platform/device/NativeModules.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

using mvlibrary::MVShopTransaction;
using testing_support::ShopRig;
using Lines = std::vector<std::string>;

namespace {

// A usable store has exactly one of the three flags set; none or several make the transaction
// layer stop with an error.
mv::TablePtr storeRecord(bool apple, bool google, bool amazon) {
    return mv::record({{"apple", apple}, {"google", google}, {"amazon", amazon}});
}

// An adapter that records the requests it gets and may refuse to start.
class RecordingAdapter final : public mvlibrary::StoreAdapter {
public:
    explicit RecordingAdapter(bool failsToStart = false) : fails_(failsToStart) {}
    std::string_view name() const override { return "recording"; }
    bool canMakePurchases() const override { return true; }
    // The call is recorded before the throw, so a refused start still leaves its line in calls.
    void init(const std::string& store, Listener) override {
        calls.push_back("init " + store);
        if (fails_) throw std::runtime_error("no billing service");
    }
    // The request is not answered here. The listener is kept so that a test can play the store and
    // answer at a moment of its choice; a later request replaces it.
    void loadProducts(const std::vector<std::string>& ids, Listener l) override {
        calls.push_back("loadProducts " + std::to_string(ids.size()));
        listener = std::move(l);
    }
    // Takes the first identifier and throws std::out_of_range on an empty list.
    void purchase(const std::vector<std::string>& ids) override { calls.push_back("purchase " + ids.at(0)); }
    void restore() override { calls.push_back("restore"); }
    bool finishTransaction(const mv::TablePtr&) override {
        calls.push_back("finish");
        return true;
    }
    Lines calls;
    Listener listener;

private:
    bool fails_;
};

TEST(ShopTransaction, EachBuildGetsItsAdapter) {
    ShopRig rig;
    struct Case {
        mv::TablePtr store;
        bool debug;
        std::string adapter;
    };
    // A google store that also asks for the debug store. It appears twice below, as the flag
    // counts in a debug build alone: with debug false the same record gets the Google adapter.
    auto dummy = storeRecord(false, true, false);
    dummy->set("dummystore", true);
    const Case cases[] = {{storeRecord(false, true, false), false, "MVGoogleIAPv3"},
                          {storeRecord(false, false, true), false, "MVAmazonIAP"},
                          {storeRecord(true, false, false), false, "platform"},
                          {dummy, true, "MVDummyStore"},
                          {dummy, false, "MVGoogleIAPv3"}};
    for (const Case& c : cases) {
        const auto adapter = MVShopTransaction::chooseAdapter(rig.engine, c.store, c.debug);
        ASSERT_NE(adapter, nullptr);
        EXPECT_EQ(adapter->name(), c.adapter);
    }
}

TEST(ShopTransaction, AMisconfiguredStoreStopsWithItsMessage) {
    ShopRig rig;
    // Takes a layer through construction and init with no services and a harmless adapter, so the
    // store record is the one thing that can be wrong.
    auto make = [&](mv::TablePtr store) {
        auto layer = std::make_shared<MVShopTransaction>(rig.engine, store, MVShopTransaction::Services{},
                                                         std::make_shared<RecordingAdapter>());
        layer->init();
    };
    const std::pair<mv::TablePtr, std::string> cases[] = {
        {nullptr, "ERROR : MVShopTransaction - MVStore not found!"},
        {storeRecord(false, false, false), "ERROR : MVShopTransaction - MVStore not configured!"},
        {storeRecord(true, true, false), "ERROR : MVShopTransaction - Multiple stores enabled!"},
    };
    for (const auto& [store, message] : cases) {
        // Reaching ADD_FAILURE means the bad record was accepted. The catch takes mv::Error alone;
        // another exception type escapes it and fails the test.
        try {
            make(store);
            ADD_FAILURE() << "no assertion for " << message;
        } catch (const mv::Error& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

TEST(ShopTransaction, AGoogleAdapterThatCannotStartIsReplacedByThePlatformStore) {
    ShopRig rig;
    const auto failing = std::make_shared<RecordingAdapter>(true);
    const auto replacement = std::make_shared<RecordingAdapter>();
    // The platform store is supplied as a function, which lets the test hand out its own adapter
    // and recognise it afterwards by pointer.
    MVShopTransaction::Services services{.centre = mvlibrary::NotificationCentre::defaultCentre(rig.engine),
                                         .analytics = mvlibrary::MVAnalytics::of(rig.engine),
                                         .platformStore = [&] { return replacement; }};
    auto layer =
        std::make_shared<MVShopTransaction>(rig.engine, storeRecord(false, true, false), services, failing);
    layer->init();
    EXPECT_EQ(layer->adapter(), replacement);
    // The replacement is started in turn and gets the same store name, google, although it is not
    // the Google adapter.
    EXPECT_EQ(replacement->calls, Lines{"init google"});
    // The hit ends with the text of the exception, so the reason for the failed start reaches the
    // error report.
    EXPECT_EQ(rig.errorHits(), Lines{"Could't load Google IAP v3: no billing service"});

    // Elsewhere the error is dropped and the adapter stays.
    const auto amazon = std::make_shared<RecordingAdapter>(true);
    auto other =
        std::make_shared<MVShopTransaction>(rig.engine, storeRecord(false, false, true), services, amazon);
    other->init();
    EXPECT_EQ(other->adapter(), amazon);
    // The count is still the one hit from the Google half: the Amazon failure added none.
    EXPECT_EQ(rig.errorHits().size(), 1u);
}

TEST(ShopTransaction, ASecondListingRequestWhileOneIsPendingDoesNothingAndTheAnswerServesBoth) {
    ShopRig rig;
    const auto adapter = std::make_shared<RecordingAdapter>();
    const auto centre = mvlibrary::NotificationCentre::defaultCentre(rig.engine);
    int loaded = 0;
    // Counts the notifications, to tell one answer serving both requests from an answer per
    // request.
    centre->registerListener(mvlibrary::kNotificationLoadedOnlineProducts,
                             mv::Value([&](mv::Args) -> mv::Value {
                                 ++loaded;
                                 return {};
                             }));
    auto layer = std::make_shared<MVShopTransaction>(rig.engine, storeRecord(false, true, false),
                                                     MVShopTransaction::Services{.centre = centre}, adapter);
    layer->init();
    layer->loadOnlineProducts({"a", "b"});
    layer->loadOnlineProducts({"a"});
    // The adapter saw the request for two identifiers and nothing of the second one, which would
    // have left a line "loadProducts 1".
    EXPECT_EQ(adapter->calls, (Lines{"init google", "loadProducts 2"}));
    // Null means that no answer has come yet. This differs from the empty list at the end, which
    // means that the store answered with nothing to sell.
    EXPECT_EQ(layer->getOnlineProductsList(), nullptr);
    adapter->listener(mv::record(
        {{"products",
          mv::list({mv::record({{"productIdentifier", "a"}, {"title", "A"}, {"localizedPrice", "$1"}})})}}));
    EXPECT_EQ(loaded, 1);
    ASSERT_NE(layer->getOnlineProductsList(), nullptr);
    // The store answers with a plain list, but the layer keeps it keyed by product identifier,
    // hence the lookup by "a".
    EXPECT_EQ(layer->getOnlineProductsList()->table("a")->string("localizedPrice"), "$1");
    // The new answer replaces the stored list instead of being merged into it, so "a" is gone
    // afterwards.
    adapter->listener(mv::record({}));
    EXPECT_EQ(layer->getOnlineProductsList()->count(), 0u) << "an answer without products: an empty list";
}

TEST(ShopTransaction, AStoreThatCannotTakeRequestsSaysSoAndStartsAgain) {
    ShopRig rig({}, storeRecord(true, false, false));
    const auto shop = rig.shop();
    rig.engine.runFrame();
    // Switched off after the frame that brings the listings, so the purchase gets as far as the
    // request and is stopped there, not by a missing listing.
    rig.engine.store().setCanMakePurchases(false);
    rig.take();
    shop->buy(rig.products()->getProduct("kProductSoftCurrencyPack1"), true);
    EXPECT_EQ(rig.alert(),
              "Store Alert | Store purchases are currently not available, please try again later | [OK]");
    const Lines log = rig.take();
    ASSERT_EQ(log.size(), 3u);
    // The notification carries nil even though a known product was asked for; a listener cannot
    // tell from it which purchase was dropped.
    EXPECT_EQ(log[2], "ShopNotificationDidNotBuy nil");
    EXPECT_FALSE(rig.indicator());
    // With no request under way there is no answer to wait for, so neither the indicator nor the
    // time-out of the purchase may be left running.
    EXPECT_FALSE(shop->timerRunning("purchaseTransactionTimer"));
    // Closes the first alert, so that the text read next can come from restore alone.
    rig.answer(1);
    shop->restore();
    EXPECT_EQ(
        rig.alert(),
        "Store Alert | Restoring your purchases is currently not available, please try again later | [OK]");
}

TEST(ShopTransaction, AnAppleBuildReportsAPurchaseBeforeItsAnalyticsAndARestoreNot) {
    ShopRig rig({}, storeRecord(true, false, false));
    const auto native = rig.engine.nativeModules().installFake("MVNAppTracker");
    const auto shop = rig.shop();
    // Searches the tracker's whole list without regard to position; the order is checked by the
    // listener below.
    auto has = [&](const std::string& call) {
        return std::find(rig.tracker->calls.begin(), rig.tracker->calls.end(), call) !=
               rig.tracker->calls.end();
    };
    const std::string id = "net.test.iap.softcurrencypack1";
    Lines atVerified;
    // Takes a snapshot at the moment of verification: how many purchases the native module has
    // logged and whether the tracker has its purchase hit. "1 hit" thus proves that both came
    // first, which a check after the frames could not.
    mvlibrary::NotificationCentre::defaultCentre(rig.engine)
        ->registerListener(mvlibrary::kNotificationTransactionVerified, mv::Value([&](mv::Args) -> mv::Value {
                               atVerified.push_back(std::to_string(native->count("logPurchase")) + " " +
                                                    (has("sendPurchaseHit " + id) ? "hit" : "no hit"));
                               return {};
                           }));
    rig.engine.runFrame();
    const auto pack = rig.products()->getProduct("kProductSoftCurrencyPack1");
    // Drops what the start left in the list, so has() finds calls made by this purchase.
    rig.tracker->calls.clear();
    shop->buy(pack, true);
    rig.engine.runFrames(2);
    ASSERT_EQ(native->count("logPurchase"), 1u);
    EXPECT_EQ(native->calls("logPurchase")[0].args.at(0), mv::Value("net.test.iap.softcurrencypack1"));
    EXPECT_EQ(native->calls("logPurchase")[0].args.at(1), mv::Value(0.99));
    EXPECT_EQ(atVerified, Lines{"1 hit"}) << "reported before the verification";
    EXPECT_TRUE(has("sendEventHit MV-In App Purchase Purchase " + id));

    shop->restore();
    // Bought after a restore was asked for, the pack is still granted but no longer logged as a
    // purchase. The coins show both grants: 500 + 2 x 40000 = 80500, against a single logPurchase.
    shop->buy(pack, true);
    rig.engine.runFrames(2);
    EXPECT_EQ(native->count("logPurchase"), 1u) << "a restore is not reported";
    EXPECT_EQ(rig.coins(), 80500);
}

TEST(ShopTransaction, AFailedTransactionOutsideGoogleAndIOSIsHeardAtOnceWithoutAlert) {
    ShopRig rig({}, storeRecord(true, false, false));
    const auto shop = rig.shop();
    rig.engine.runFrame();
    // Makes the store answer each purchase with a failure that carries a code and a text. The text
    // must not surface: the test ends without an alert.
    rig.engine.store().setAnswerer([](const std::string&) {
        return platform::PurchaseOutcome{.state = "failed", .errorType = 3, .errorString = "Card declined"};
    });
    shop->buy(rig.products()->getProduct("kProductSoftCurrencyPack1"), true);
    // Drops the lines of the request, leaving what the failed answer causes in the next frame.
    rig.take();
    rig.engine.runFrame();
    EXPECT_EQ(rig.take(), Lines{"ShopNotificationDidNotBuy kProductSoftCurrencyPack1"});
    EXPECT_EQ(rig.alert(), "none");
}

// ------------------------------------------------------------------------------- the debug store

struct DummyRig : ShopRig {
    // The base class is constructed before this member, so engine is ready when the store is made
    // from it.
    std::shared_ptr<mvlibrary::MVDummyStore> store = std::make_shared<mvlibrary::MVDummyStore>(engine);
    // System events and transactions go into one list, so that their order relative to each other
    // can be checked.
    Lines seen;
    DummyRig() : ShopRig({}, dummyStore()) {
        engine.runFrame();  // the start event comes first
        // Added after the first frame, so the start event does not appear in seen.
        engine.runtime().addEventListener("system", mv::Value([this](mv::Args a) -> mv::Value {
                                              seen.push_back(mv::arg(a, 0).table()->string("type"));
                                              return false;
                                          }));
        // A transaction without a date gets a suffix. The exact texts expected by the tests
        // therefore also check that a date is present.
        store->init("google", [this](const mv::TablePtr& e) {
            const mv::TablePtr t = e->table("transaction");
            seen.push_back(t->string("state") + " " + t->string("productIdentifier") +
                           (t->string("date").empty() ? " (no date)" : ""));
        });
    }
    // Static because it supplies an argument for the base constructor, when the members of this
    // rig do not exist yet.
    static mv::TablePtr dummyStore() {
        auto s = storeRecord(false, true, false);
        s->set("dummystore", true);
        return s;
    }
    // Frames until the delay drawn now has passed; answers the delay.
    double delayAhead() {
        // Draws from a copy, so the engine's own generator does not advance and the store draws
        // the same number next. Call it directly before the request: another draw in between makes
        // the answer wrong.
        platform::Random copy = engine.random();
        return static_cast<double>(copy.range(500, 1500));
    }
};

TEST(DummyStore, ItAnswersAfterADrawnDelayAndListsEveryCatalogueIdentifier) {
    DummyRig rig;
    rig.engine.globals().table("configMV")->set("debug", true);
    EXPECT_TRUE(rig.store->canMakePurchases());
    EXPECT_EQ(rig.store->products().size(), 2u);
    EXPECT_EQ(rig.printed->back(), "WARNING: using MVDummyStore");
    mv::TablePtr answer;
    const double delay = rig.delayAhead();
    EXPECT_GE(delay, 500);
    EXPECT_LE(delay, 1500);
    rig.store->loadProducts({"net.test.iap.softcurrencypack1"}, [&](const mv::TablePtr& e) { answer = e; });
    // Stops 20 short of the drawn delay and then runs 40 more, to 20 past it. With a delay of 800
    // there must be no answer at 780 and one at 820.
    rig.runFor(delay - 20);
    EXPECT_EQ(answer, nullptr);
    rig.runFor(40);
    ASSERT_NE(answer, nullptr);
    const mv::TablePtr products = answer->table("products");
    ASSERT_EQ(products->length(), 2u) << "every catalogue identifier, also those not asked for";
    // Lists count from 1, so this is the first entry.
    const mv::TablePtr first = products->get(1).table();
    EXPECT_EQ(first->string("title"), "Product '" + first->string("productIdentifier") + "'");
    EXPECT_EQ(first->string("description"), "N/A");
    EXPECT_EQ(first->string("price"), "0.00");
    EXPECT_EQ(first->string("localizedPrice"), "R$ 12,34");
}

TEST(DummyStore, APurchaseSuspendsAsksAndResumesBeforeItsTransaction) {
    // Button 1 confirms; 2 presses Cancel and 0 closes the alert without a choice, and both of
    // these must end as cancelled.
    for (int button : {1, 2, 0}) {
        DummyRig rig;
        rig.store->purchase({"net.test.iap.softcurrencypack1"});
        // The delay is at most 1500, so 1520 is past it whatever was drawn.
        rig.runFor(1520);
        EXPECT_EQ(rig.seen, Lines{"applicationSuspend"});
        EXPECT_EQ(rig.alert(),
                  "MVDummyStore | Confirm purchase for 'net.test.iap.softcurrencypack1' | [Buy] [Cancel]");
        rig.answer(button);
        const std::string state = button == 1 ? "purchased" : "cancelled";
        // The resume event must come before the transaction, so that the app is active again when
        // it handles the result.
        EXPECT_EQ(rig.seen, (Lines{"applicationSuspend", "applicationResume",
                                   state + " net.test.iap.softcurrencypack1"}));
    }
    DummyRig rig;
    // This store takes one identifier per purchase and throws on two.
    EXPECT_THROW(rig.store->purchase({"a", "b"}), mv::Error);
}

TEST(DummyStore, ARestoreDeliversOnlyTheNonConsumable) {
    DummyRig rig;
    rig.store->restore();
    rig.runFor(1520);
    // The consumable pack is left out, and the single line also shows that a restore neither
    // suspends the app nor resumes it.
    EXPECT_EQ(rig.seen, Lines{"restored net.test.iap.nonconsumable.removeads"});
}

TEST(DummyStore, AsTheDebugStoreItsConsumablePurchaseEndsTheIndicatorWhenConsumptionIsAsked) {
    auto store = DummyRig::dummyStore();
    ShopRig rig({}, store);
    // Set before the shop is made, since the debug store is chosen only in debug; the assertion on
    // the adapter's name guards this order.
    rig.engine.globals().table("configMV")->set("debug", true);
    const auto shop = rig.shop();
    ASSERT_EQ(rig.transaction()->adapter()->name(), "MVDummyStore");
    rig.runFor(1520);  // the listings
    ASSERT_NE(rig.transaction()->getOnlineProductsList(), nullptr);
    EXPECT_EQ(shop->getLocalizedIAPPrice(mv::Value("net.test.iap.softcurrencypack1")), mv::Value("R$ 12,34"));
    shop->buy(rig.products()->getProduct("kProductSoftCurrencyPack1"), true);
    EXPECT_TRUE(rig.indicator());
    // Waits out the delay until the confirmation alert is up; answering earlier would find nothing
    // to press.
    rig.runFor(1520);
    rig.answer(1);  // "Buy"
    // The starting 500 plus the pack's 40000.
    EXPECT_EQ(rig.coins(), 40500);
    EXPECT_FALSE(rig.indicator()) << "no consumption to wait for";
    // With no identifier there is nothing to remember a granted transaction by, so this store
    // leaves no entry behind.
    EXPECT_EQ(shop->grantedTransactions()->count(), 0u) << "its transactions carry no identifier";
}

// ------------------------------------------------------------------------------- Amazon

TEST(AmazonStore, PurchaseEventsBecomeTransactionsAndListingsOneList) {
    ShopRig rig;
    // The fake is installed before the adapter is made, which then finds the module and can take
    // purchases.
    const auto native = rig.engine.nativeModules().installFake("MVNAmazonIAP");
    mvlibrary::MVAmazonIAP amazon(rig.engine);
    EXPECT_TRUE(amazon.canMakePurchases());
    Lines got;
    amazon.init([&](const mv::TablePtr& e) {
        const mv::TablePtr t = e->table("transaction");
        got.push_back(t->string("state") + " " + t->string("productIdentifier") + " " +
                      t->string("purchaseToken"));
    });
    const mv::Value callback = native->callback("init");
    ASSERT_TRUE(callback.isFunction());
    // The status doubles as the purchase token, so each line of got shows which status led to
    // which state. An item the user already owns counts as purchased; a failure becomes cancelled.
    for (const char* status : {"SUCCESSFUL", "ALREADY_ENTITLED", "FAILED"}) {
        callback(mv::record({{"requestId", "r"},
                             {"userId", "u"},
                             {"purchaseToken", status},
                             {"prodId", "p"},
                             {"status", status}}));
    }
    EXPECT_EQ(got, (Lines{"purchased p SUCCESSFUL", "purchased p ALREADY_ENTITLED", "cancelled p FAILED"}));

    mv::TablePtr listed;
    amazon.loadProducts({"a", "b"}, [&](const mv::TablePtr& e) { listed = e->table("products"); });
    // The native side passes each listed item as an argument of its own, and the adapter gathers
    // them into one products list.
    native->callback("loadItems")(mv::record({{"productIdentifier", "a"}}),
                                  mv::record({{"productIdentifier", "b"}}));
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->length(), 2u);
    amazon.purchase({"a", "b"});
    ASSERT_EQ(native->count("purchase"), 1u);
    // Of several identifiers one purchase reaches the native module, and it is for the last of
    // them.
    EXPECT_EQ(native->calls("purchase")[0].args.at(0), mv::Value("b"));
}

TEST(AmazonStore, WithoutItsNativeModuleNothingHappensAndPurchasesMeetAStoreAlert) {
    ShopRig rig({}, storeRecord(false, false, true));
    const auto shop = rig.shop();
    // Looks through everything printed, as other lines may come before or after the warning.
    EXPECT_NE(std::find(rig.printed->begin(), rig.printed->end(), "Vexa Enterprise: MVNAmazonIAP missing."),
              rig.printed->end());
    EXPECT_FALSE(rig.transaction()->adapter()->canMakePurchases());
    rig.engine.runFrames(3);
    EXPECT_EQ(rig.transaction()->getOnlineProductsList(), nullptr) << "no listing ever comes";
    shop->restore();
    EXPECT_EQ(
        rig.alert(),
        "Store Alert | Restoring your purchases is currently not available, please try again later | [OK]");
    // Closes the restore alert, so that the one read at the end belongs to the purchase.
    rig.answer(1);
    shop->buy(rig.products()->getProduct("kProductSoftCurrencyPack1"), true);
    // Without a listing the purchase waits for one until the loading time-out of 90000; the extra
    // 50 lets the timer fire before the alert is read.
    rig.runFor(90000 + 50);
    EXPECT_EQ(rig.alert(), "Error | Product not available | [OK]") << "the loading time-out";
}

}  // namespace
