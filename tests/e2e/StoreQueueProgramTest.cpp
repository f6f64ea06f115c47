// The desktop store's queue in the real program, over launches: a purchase left pending in one launch
// is answered in a later one and granted once; a first-frame choice of the script governs the
// start-up's own requests to the store.

#include "e2e/GameRunRig.h"
#include "game/app/EntrySequence.h"
#include "mvlibrary/economy/MVProducts.h"
#include "mvlibrary/economy/MVShop.h"
#include "platform/app/App.h"
#include "platform/app/CommandLine.h"
#include "platform/app/Engine.h"
#include "platform/core/Json.h"
#include "platform/device/NativeUI.h"
#include "platform/io/Files.h"
#include "support/Printed.h"
#include "support/TempDir.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using game_run_rig::Action;
using game_run_rig::document;
using game_run_rig::runFrames;

// This one key both looks up the product in MVProducts and names its entry in MVProductsFile.json.
const std::string kPack = "kProductSoftCurrencyPack1";

// The coins and the pack's purchase count on disk.
std::string savedPack(const testing_support::TempDir& dir) {
    // A missing credits document or balance reads as -1, so it can't pass for an empty purse. A
    // pack without an entry reads as bought 0 times, the same as one never bought.
    const mv::TablePtr credits = document(dir, "MVCreditsFile.json");
    const mv::TablePtr counts = document(dir, "MVProductsFile.json");
    const mv::TablePtr pack = counts ? counts->table(kPack) : nullptr;
    return std::to_string(static_cast<long long>(credits ? credits->number("kCreditSoftCurrency", -1) : -1)) +
           " coins, bought " +
           std::to_string(static_cast<long long>(pack ? pack->number("purchaseCount") : 0));
}

// This only starts the purchase. The tests judge its result from the documents once the run has
// ended, since the answer may come in a later launch.
void buyPack(platform::Engine& engine) {
    mvlibrary::MVShop::of(engine)->buy(mvlibrary::MVProducts::of(engine)->getProduct(kPack), true);
}

// All four launches share one folder, so each starts from what the one before left on disk. The
// pack is worth 40000 coins: 500 + 40000 = 40500.
TEST(StoreQueueProgram, APurchasePendingAtExitIsGrantedOnceWhenALaterLaunchAnswersIt) {
    const testing_support::TempDir dir;
    // The outcome is set at frame 1, well before the purchase at frame 20, so the store already
    // holds it when the request comes.
    ASSERT_EQ(runFrames(dir, R"([{"frame": 1, "type": "store", "outcome": "pending"}])", 60, {{20, buyPack}}),
              0);
    EXPECT_EQ(savedPack(dir), "500 coins, bought 0");
    ASSERT_EQ(runFrames(dir, "[]", 30), 0);
    EXPECT_EQ(savedPack(dir), "500 coins, bought 0") << "no answer yet: still pending";
    ASSERT_EQ(runFrames(dir, R"([{"frame": 1, "type": "store", "outcome": "purchased"}])", 60), 0);
    EXPECT_EQ(savedPack(dir), "40500 coins, bought 1");
    // The same answer is given again with nothing left pending. A second grant would show here as
    // 80500 coins, bought 2.
    ASSERT_EQ(runFrames(dir, R"([{"frame": 1, "type": "store", "outcome": "purchased"}])", 60), 0);
    EXPECT_EQ(savedPack(dir), "40500 coins, bought 1") << "answered once";
}

TEST(StoreQueueProgram, APurchaseTheStoreFinishedButTheShopStillListsIsDroppedAtTheNextStartUncredited) {
    const testing_support::TempDir dir;
    std::string storeId;
    // The product's store id is copied out during the run, because the engine is out of reach once
    // runFrames returns and the shop record written below needs it.
    ASSERT_EQ(runFrames(dir, "[]", 60,
                        {{20,
                          [&](platform::Engine& e) {
                              storeId = mvlibrary::MVProducts::of(e)->getProduct(kPack)->string("productId");
                              buyPack(e);
                          }}}),
              0);
    ASSERT_EQ(savedPack(dir), "40500 coins, bought 1");
    const mv::TablePtr account = document(dir, "store-account.json");
    ASSERT_NE(account, nullptr);
    // With nothing unfinished in the store's account, the next launch has no purchase to deliver
    // again, so any further coins could only come from the shop's own list.
    ASSERT_EQ(account->table("unfinished")->count(), 0u) << "the store holds nothing";
    // What a kill after the store's confirmation leaves: the shop still lists that purchase.
    const std::string transaction =
        "desktop-" + std::to_string(static_cast<long long>(account->number("launch"))) + "-1";
    // The shop's document is replaced whole by a single granted entry, transaction id to store id.
    // If the account's launch number is 1, the key is "desktop-1-1".
    ASSERT_TRUE(
        platform::files::writeAtomically(dir / "D/MVShopFile.json",
                                         R"({"granted": {")" + transaction + R"(": ")" + storeId + R"("}})")
            .ok());

    ASSERT_EQ(runFrames(dir, "[]", 30), 0);
    const mv::TablePtr shop = document(dir, "MVShopFile.json");
    ASSERT_NE(shop, nullptr);
    ASSERT_NE(shop->table("granted"), nullptr);
    // The table must still be there but empty: the entry is dropped, not the whole record.
    EXPECT_EQ(shop->table("granted")->count(), 0u)
        << platform::files::read(dir / "D/MVShopFile.json").value_or("");
    EXPECT_EQ(savedPack(dir), "40500 coins, bought 1") << "nothing credited";
}

TEST(StoreQueueProgram, ListingsHeldFromTheFirstFrameKeepTheShopWaitingUntilReleased) {
    const testing_support::TempDir dir;
    // The "?" differs from both expected prices, so an action that never ran can't pass for a
    // missing listing, which reads "nil".
    std::string priceWhileHeld = "?", priceAfter = "?";
    bool waiting = false;
    // The order of frames matters: listings are held at 1, price read and pack bought at 20,
    // waiting checked at 50, listings released at 60, and the price read again at 110, before the
    // run ends at 120.
    ASSERT_EQ(runFrames(dir, R"([{"frame": 1, "type": "store", "listings": false},
                              {"frame": 60, "type": "store", "listings": true}])",
                        120,
                        {{20,
                          [&](platform::Engine& e) {
                              priceWhileHeld = mvlibrary::MVShop::of(e)
                                                   ->getLocalizedIAPPrice(mv::Value(
                                                       mvlibrary::MVProducts::of(e)->getProduct(kPack)))
                                                   .toString();
                              buyPack(e);
                          }},
                         {50, [&](platform::Engine& e) { waiting = e.nativeUI().activityIndicator(); }},
                         {110,
                          [&](platform::Engine& e) {
                              priceAfter = mvlibrary::MVShop::of(e)
                                               ->getLocalizedIAPPrice(
                                                   mv::Value(mvlibrary::MVProducts::of(e)->getProduct(kPack)))
                                               .toString();
                          }}}),
              0);
    EXPECT_EQ(priceWhileHeld, "nil") << "no listing has come";
    EXPECT_TRUE(waiting) << "the purchase waits for the listings";
    EXPECT_EQ(priceAfter, "$0.99");
    EXPECT_EQ(savedPack(dir), "40500 coins, bought 1") << "bought once the listings came";
}

}  // namespace
