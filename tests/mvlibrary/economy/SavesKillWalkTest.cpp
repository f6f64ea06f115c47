// Purchases, and a launch that restores damaged saves, killed at every file call that can change the
// disk: the next launch finds each purchase whole or not at all, a store purchase granted exactly as
// often as the store charged for it, and a restoration under way still to be told to the player.

#include "mvlibrary/ShopRig.h"
#include "mvlibrary/economy/MVCredits.h"
#include "mvlibrary/economy/MVProducts.h"
#include "mvlibrary/store/MVTableToFile.h"
#include "platform/io/Files.h"
#include "support/KillWalk.h"
#include "support/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

using testing_support::KillWalk;

void expectNothingKeptAsDamaged(const std::string& documents) {
    for (const char* name :
         {"MVCreditsFile.json", "MVProductsFile.json", "MVShopFile.json", "store-account.json"})
        EXPECT_FALSE(platform::files::exists(documents + "/" + name + "-damaged-1"))
            << name << ": a kill alone damages no document";
}

using Balances = testing_support::GemBalances;
const auto& load = testing_support::gemBalances;

void buyGem(const std::string& documents, bool walked) {
    testing_support::EconomyRig rig(documents);
    const auto products = rig.products();
    const mv::TablePtr gem = products->getProduct("kGemForCoins");
    if (walked) KillWalk::startCounting();
    (void)products->buyProduct(gem);
}

struct CoinsCase {
    const char* name;
    int earlier;  // purchases made before the walked one
};

void PrintTo(const CoinsCase& c, std::ostream* out) {
    *out << c.name;
}

class CoinsPurchaseKillWalk : public testing::TestWithParam<CoinsCase> {};

TEST_P(CoinsPurchaseKillWalk, EveryKillLeavesThePurchaseWholeOrNotMade) {
    const int earlier = GetParam().earlier;
    testing_support::TempDir prepared;
    for (int i = 0; i < earlier; ++i)
        buyGem(prepared.path(), false);

    KillWalk walk;
    walk.prepared = prepared.path();
    walk.countFromStart = false;
    walk.scenario = [](const std::string& documents) { buyGem(documents, true); };
    walk.check = [earlier](const std::string& documents, const std::string& killedAt) {
        const Balances b = load(documents);
        EXPECT_TRUE(b.count == earlier || b.count == earlier + 1) << "count " << b.count;
        if (killedAt.empty()) {
            EXPECT_EQ(b.count, earlier + 1) << "the purchase was made";
        }
        EXPECT_EQ(b.coins, 500 - 3 * b.count) << "coins of the same moment as the count";
        EXPECT_EQ(b.gems, 1 + b.count);
        EXPECT_EQ(b.extra, 2 * b.count);
        expectNothingKeptAsDamaged(documents);
    };
    EXPECT_GE(walk.walk().killPoints, 10);
}

INSTANTIATE_TEST_SUITE_P(Cases, CoinsPurchaseKillWalk,
                         testing::Values(CoinsCase{"First", 0}, CoinsCase{"AfterAnEarlierOne", 1}),
                         [](const testing::TestParamInfo<CoinsCase>& info) {
                             return std::string(info.param.name);
                         });

const std::string& kPack = testing_support::kTestPackId;
using testing_support::settle;
using testing_support::Settled;

void buyPack(const std::string& documents, bool walked) {
    testing_support::ShopRig rig(documents);
    const auto shop = rig.shop();
    rig.engine.runFrames(2);
    const mv::TablePtr pack = rig.products()->getProduct("kProductSoftCurrencyPack1");
    if (walked) KillWalk::startCounting();
    shop->buy(pack, true);
    for (int frame = 0; frame < 30; ++frame) {
        rig.engine.runFrame();
        if (rig.engine.nativeUI().currentAlert()) rig.engine.nativeUI().answerAlert(0);
        if (!rig.engine.store().owns(kPack) && !rig.indicator()) break;
    }
}

TEST(StorePurchaseKillWalk, EveryKillGrantsThePackExactlyAsOftenAsTheStoreCharged) {
    testing_support::TempDir prepared;
    settle(prepared.path());  // the store's account and the shop's documents exist before the purchase

    KillWalk walk;
    walk.prepared = prepared.path();
    walk.countFromStart = false;
    walk.scenario = [](const std::string& documents) { buyPack(documents, true); };
    walk.check = [](const std::string& documents, const std::string& killedAt) {
        const Settled s = settle(documents);
        EXPECT_LE(s.charged, 1) << "one purchase charges once";
        if (killedAt.empty()) {
            EXPECT_EQ(s.charged, 1);
        }
        EXPECT_EQ(s.coins, 500 + 40000 * s.charged) << "charged " << s.charged;
        // Nothing left to deliver: a later launch grants nothing more.
        const Settled again = settle(documents);
        EXPECT_EQ(again.coins, s.coins);
        EXPECT_EQ(again.charged, s.charged);
        expectNothingKeptAsDamaged(documents);
    };
    EXPECT_GE(walk.walk().killPoints, 10);
}

// Half of the file's text, as a write cut off by a power loss can leave it.
void truncateToHalf(const std::string& path) {
    const std::string text = platform::files::read(path).value();
    ASSERT_TRUE(platform::files::write(path, text.substr(0, text.size() / 2)).ok()) << path;
}

// A launch as the game's first frames make it: the documents read, the store's restoration handed to
// the file store's notice (which holds it from there), the store's queue delivered and settled.
void launch(const std::string& documents) {
    testing_support::ShopRig rig(documents);
    const auto shop = rig.shop();
    const auto credits = rig.credits();
    const auto products = rig.products();
    if (const auto& record = rig.engine.store().recordRestoration()) {
        mvlibrary::MVTableToFile::of(rig.engine)
            ->noteRestoration({"store-account.json", record->restored, record->copyTime});
        rig.engine.store().restorationNoted();
    }
    rig.engine.runFrames(6);
}

TEST(RestoreKillWalk, EveryKillOfARestoringLaunchLeavesBalancesOfOneMomentAndTheRestorationToBeTold) {
    struct Case {
        const char* what;
        int gemsBought;
        bool storeDamaged;
        double gemsAfter;  // the moment the credits come back to
    } cases[] = {
        // The last purchase's credits and its copy lost together, the store's account too; the copies
        // kept beside them intact. The next launch goes back to the moment after the first gem.
        {"two gems after the pack", 2, true, 1},
        // The pack's own credits lost with the copies: its grant is taken back, and the store, which
        // has forgotten it, no longer delivers it: the launch grants it again.
        {"the pack last", 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir prepared;
        settle(prepared.path());
        buyPack(prepared.path(), false);
        for (int i = 0; i < c.gemsBought; ++i)
            buyGem(prepared.path(), false);
        truncateToHalf(prepared / "MVCreditsFile.json");
        truncateToHalf(prepared / "MVTableToFile-copies.json");
        if (c.storeDamaged) truncateToHalf(prepared / "store-account.json");

        KillWalk walk;
        walk.prepared = prepared.path();
        walk.scenario = [](const std::string& documents) { launch(documents); };
        walk.check = [&c](const std::string& documents, const std::string&) {
            {
                testing_support::ShopRig rig(documents);
                const auto shop = rig.shop();
                const auto products = rig.products();
                const auto file = mvlibrary::MVTableToFile::of(rig.engine);
                const auto& told = file->restorations();
                EXPECT_TRUE(std::any_of(told.begin(), told.end(), [](const auto& r) {
                    return r.fileName == "MVCreditsFile.json" && r.restored;
                })) << "the restored credits are still to be told";
                const bool storeTold = rig.engine.store().recordRestoration().has_value() ||
                                       std::any_of(told.begin(), told.end(), [](const auto& r) {
                                           return r.fileName == "store-account.json";
                                       });
                EXPECT_EQ(storeTold, c.storeDamaged) << "the restored store account is still to be told";

                rig.engine.runFrames(6);
                const double gems = products->getPurchaseCount(products->getProduct("kGemForCoins"));
                const double charged = rig.engine.store().charged(kPack);
                EXPECT_EQ(gems, c.gemsAfter);
                EXPECT_EQ(charged, 1);
                EXPECT_EQ(rig.coins(), 500 + 40000 * charged - 3 * gems) << "the pack granted once";
                EXPECT_EQ(rig.credits()->getCredits("kCreditHardCurrency"), 1 + gems);
                EXPECT_EQ(rig.credits()->getCredits("kCreditNoAds"), 2 * gems);
                // Seen: the next launch tells nothing more.
                file->seen(told.size());
                rig.engine.store().restorationNoted();
            }
            testing_support::ShopRig rig(documents);
            const auto shop = rig.shop();
            EXPECT_TRUE(mvlibrary::MVTableToFile::of(rig.engine)->restorations().empty());
            EXPECT_FALSE(rig.engine.store().recordRestoration().has_value());
            EXPECT_EQ(rig.coins(), 500 + 40000 - 3 * c.gemsAfter) << "nothing granted again later";
        };
        EXPECT_GE(walk.walk().killPoints, 10);
    }
}

}  // namespace
