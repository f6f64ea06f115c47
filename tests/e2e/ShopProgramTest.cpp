// The shop in the real program, headless: the frame loop, the platform's store answering as the
// input script says, alerts answered with keys; the shop is called as the shop, item and revive
// screens call it.

#include "e2e/GameRunRig.h"
#include "game/app/EntrySequence.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/economy/MVCredits.h"
#include "mvlibrary/economy/MVProducts.h"
#include "mvlibrary/economy/MVShop.h"
#include "platform/app/App.h"
#include "platform/app/CommandLine.h"
#include "platform/app/Engine.h"
#include "platform/app/Scenes.h"
#include "platform/core/Json.h"
#include "platform/device/NativeUI.h"
#include "platform/io/Files.h"
#include "support/Picture.h"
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

// Serves as the product id in the catalogue, as the item offered when a revive cannot be paid for,
// and as the key of the pack's entry in the saved counts. One purchase of it takes the soft
// currency from 500 to 40500.
const std::string kPack = "kProductSoftCurrencyPack1";

// Reads the saved document, not the running engine, so the tests call it once the run is over. A
// missing file and a missing entry both give -1, which cannot be mistaken for a real balance such
// as 500.
double coinsOnDisk(const testing_support::TempDir& dir) {
    const mv::TablePtr credits = document(dir, "MVCreditsFile.json");
    return credits ? credits->number("kCreditSoftCurrency", -1) : -1;
}

void buyPack(platform::Engine& engine) {
    const auto shop = mvlibrary::MVShop::of(engine);
    // An ASSERT leaves only this helper: the test is marked failed, but the frame loop that called
    // the action goes on.
    ASSERT_NE(shop, nullptr);
    shop->buy(mvlibrary::MVProducts::of(engine)->getProduct(kPack), true);  // a pack of the shop content
}

// What is drawn above the scenes (the alert panel, the activity indicator): the animated home screen
// is left out of the picture.
void overlaysOnly(platform::Engine& engine, const std::string& path) {
    // The scenes are hidden for this one screenshot and shown again within the same action, so the
    // frames that follow draw them as before.
    const auto& scenes = engine.scenes().group();
    scenes->isVisible = false;
    engine.screenshot(path);
    scenes->isVisible = true;
}

// Flattens the alert into one line so that title, message and button order are checked in a single
// comparison, for example "Transaction failed | Card declined | [OK]". The text is a copy, so it
// can still be compared after the engine has gone.
std::string alertOf(platform::Engine& engine) {
    const platform::Alert* a = engine.nativeUI().currentAlert();
    if (!a) return "none";
    std::string text = a->title + " | " + a->message + " |";
    for (const auto& b : a->buttons)
        text += " [" + b + "]";
    return text;
}

TEST(ShopProgram, APackBoughtThroughTheStoreIsSavedWithItsCount) {
    const testing_support::TempDir dir;
    // The revive popup's way first: a revive with the one gem, then a second one, short of gems, whose
    // store offer is taken with the key of its second button.
    std::string offer;
    // The order of frames matters: the store's outcome is set at 1, both revives are asked for at
    // 20, the alert is read at 30 while it is still open, and the key at 40 takes the offer. The
    // remaining frames up to 120 let the purchase finish and be saved.
    ASSERT_EQ(runFrames(dir, R"([{"frame": 1, "type": "store", "outcome": "purchased"},
                            {"frame": 40, "type": "key", "phase": "down", "keyName": "2"}])",
                        120,
                        {{20,
                          [](platform::Engine& e) {
                              const auto revive = mvlibrary::MVProducts::of(e)->getProduct("kProductRevive");
                              mvlibrary::MVShop::of(e)->buy(revive, false, true);
                              // The third argument names the pack to offer when the credits do not
                              // cover the revive; the call before it has spent the only gem.
                              mvlibrary::MVShop::of(e)->buy(revive, false, kPack);
                          }},
                         {30, [&](platform::Engine& e) { offer = alertOf(e); }}}),
              0);
    EXPECT_EQ(
        offer,
        "Oops! | Not enough credits, would you like to buy this item? | [Maybe later...] [Yes, please!]");
    // The 500 coins of a fresh start plus 40000 from the pack.
    EXPECT_EQ(coinsOnDisk(dir), 40500);
    const mv::TablePtr counts = document(dir, "MVProductsFile.json");
    ASSERT_NE(counts, nullptr);
    ASSERT_NE(counts->table(kPack), nullptr);
    EXPECT_EQ(counts->table(kPack)->number("purchaseCount"), 1);
    // Two revives were asked for but one is counted: the attempt that ran short of gems leaves the
    // count alone, even though its offer was accepted.
    EXPECT_EQ(counts->table("kProductRevive")->number("purchaseCount"), 1);
}

TEST(ShopProgram, AFailedPurchaseShowsTheStoresTextUntilItsKeyClosesIt) {
    const testing_support::TempDir dir;
    std::string shown, afterKey;
    bool indicatorAfter = true;
    // The alert has to be read at frame 60, between the purchase at 30 and the key at 70; the
    // reading at 85 then shows what the key left behind.
    ASSERT_EQ(
        runFrames(
            dir,
            R"([{"frame": 1, "type": "store", "outcome": "failed", "errorType": 3, "errorString": "Card declined"},
                            {"frame": 70, "type": "key", "phase": "down", "keyName": "1"}])",
            90,
            {{10, [&](platform::Engine& e) { e.screenshot(dir / "before.png"); }},
             {30, buyPack},
             {60,
              [&](platform::Engine& e) {
                  shown = alertOf(e);
                  e.screenshot(dir / "failed.png");
              }},
             {85,
              [&](platform::Engine& e) {
                  afterKey = alertOf(e);
                  indicatorAfter = e.nativeUI().activityIndicator();
              }}}),
        0);
    EXPECT_EQ(shown, "Transaction failed | Card declined | [OK]");
    EXPECT_EQ(afterKey, "none");
    EXPECT_FALSE(indicatorAfter);
    // A failed purchase leaves the starting balance as it was.
    EXPECT_EQ(coinsOnDisk(dir), 500);
    const testing_support::Picture before(dir / "before.png"), failed(dir / "failed.png");
    ASSERT_TRUE(before.surface && failed.surface);
    const int w = failed.surface->w, h = failed.surface->h;
    // Compares the middle half of the width and height, a quarter of the picture, and wants more
    // than a fiftieth of the whole picture's pixels changed. At 320 by 480 that is more than 3072
    // of the 38400 pixels compared.
    EXPECT_GT(failed.differences(before, w / 4, h / 4, 3 * w / 4, 3 * h / 4), w * h / 50)
        << "the alert panel shows";
}

TEST(ShopProgram, APurchaseLeftPendingFor90SecondsAddsNothingUntilTheStoreAnswersIt) {
    const testing_support::TempDir dir;
    // The purchase starts at frame 30, 90 seconds are 5400 frames at 60 a second, and 60 more give
    // a second of margin: frame 5490. The late answer then comes at 5510 and the run ends at 5570.
    constexpr int kAfterTimeout = 30 + 90 * 60 + 60;
    // Each of these starts with a value the checks below reject, so an action that never ran makes
    // the test fail.
    std::string alert = "?";
    bool indicator = true, indicatorWhileWaiting = false;
    double coinsAtTimeout = -1;
    const std::string script = R"([{"frame": 1, "type": "store", "outcome": "pending"},
                                  {"frame": )" +
                               std::to_string(kAfterTimeout + 20) +
                               R"(, "type": "store", "outcome": "purchased"}])";
    ASSERT_EQ(
        runFrames(
            dir, script, kAfterTimeout + 80,
            {{10, [&](platform::Engine& e) { overlaysOnly(e, dir / "before.png"); }},
             {30, buyPack},
             {60, [&](platform::Engine& e) { indicatorWhileWaiting = e.nativeUI().activityIndicator(); }},
             {kAfterTimeout,
              [&](platform::Engine& e) {
                  alert = alertOf(e);
                  indicator = e.nativeUI().activityIndicator();
                  // Taken from the running credits, because the file is read only after the late
                  // answer has already changed it.
                  coinsAtTimeout = mvlibrary::MVCredits::of(e)->getCredits("kCreditSoftCurrency");
                  overlaysOnly(e, dir / "timedout.png");
              }}}),
        0);
    EXPECT_TRUE(indicatorWhileWaiting);
    EXPECT_EQ(alert, "none");
    EXPECT_FALSE(indicator);
    const testing_support::Picture before(dir / "before.png"), timedOut(dir / "timedout.png");
    ASSERT_TRUE(before.surface && timedOut.surface);
    EXPECT_TRUE(timedOut.same(before, 0, 0, timedOut.surface->w, timedOut.surface->h))
        << "no indicator, no alert";
    EXPECT_EQ(coinsAtTimeout, 500);
    // 500 plus one pack is 40500; a second grant for the same purchase would give 80500.
    EXPECT_EQ(coinsOnDisk(dir), 40500) << "the late answer, granted once";
    const mv::TablePtr counts = document(dir, "MVProductsFile.json");
    ASSERT_NE(counts, nullptr);
    EXPECT_EQ(counts->table(kPack)->number("purchaseCount"), 1);
}

TEST(ShopProgram, TheStoreListsTheCataloguesProductsAndARestoreFindsRemoveAds) {
    const testing_support::TempDir dir;
    std::string price, noAdsPrice;
    // The script is empty, so the purchase below is answered by the store's own default outcome.
    ASSERT_EQ(
        runFrames(dir, "[]", 80,
                  {{10,
                    [&](platform::Engine& e) {
                        const auto shop = mvlibrary::MVShop::of(e);
                        // Both prices are turned into text inside the action, while the shop and
                        // its products are still there.
                        price = shop->getLocalizedIAPPrice(
                                        mv::Value(mvlibrary::MVProducts::of(e)->getProduct(kPack)))
                                    .toString();
                        noAdsPrice =
                            shop->getLocalizedIAPPrice(
                                    mv::Value(mvlibrary::MVProducts::of(e)->getProduct("kProductRemoveAds")))
                                .toString();
                        shop->buy(mvlibrary::MVProducts::of(e)->getProduct("kProductRemoveAds"), true);
                    }},
                   {40, [](platform::Engine& e) { mvlibrary::MVShop::of(e)->restore(); }}}),
        0);
    EXPECT_EQ(price, "$0.99");
    EXPECT_EQ(noAdsPrice, "$2.99");
    const mv::TablePtr credits = document(dir, "MVCreditsFile.json");
    ASSERT_NE(credits, nullptr);
    // The restore at frame 40 comes after the purchase at frame 10, so there is something for it
    // to find; the 200 holds what both of them gave.
    EXPECT_EQ(credits->number("kCreditNoAds"), 200) << "bought, then restored";
}

}  // namespace
