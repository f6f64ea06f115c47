/*
 * Sets up an economy on which purchases can be tested and their results read back from memory or
 * from disk. The rig's constructor puts its own configuration records in the engine's module
 * table, and credits and products then work from them. Since a rig can be opened on an existing
 * documents folder, a second one shows what a new launch would find there, which is how
 * gemBalances works.
 */
#pragma once
// A store rig with the game's starting balances and a small product catalogue defined as the
// configuration records the credits and products load.

#include "mvlibrary/StoreRig.h"
#include "mvlibrary/economy/MVCredits.h"
#include "mvlibrary/economy/MVProducts.h"

#include <memory>
#include <string>

namespace testing_support {

// One entry of a product's credit lists; the list it stands in decides whether the quantity is
// charged or granted.
inline mv::TablePtr credit(const char* name, double quantity) {
    return mv::record({{"name", name}, {"quantity", quantity}});
}

// Names that start at 0 are listed too. Each call builds a new table, so a change made through one
// rig does not reach another.
inline mv::TablePtr startingBalances() {
    return mv::record({{"kCreditSoftCurrency", 500},
                       {"kCreditHardCurrency", 1},
                       {"kCreditNoAds", 0},
                       {"kProductSoftCurrencyPackFacebook", 0},
                       {"kProductHardCurrencyPackFacebook", 0}});
}

inline mv::TablePtr testCatalogue() {
    auto c = mv::table();
    // Charges a gem and grants no credits: what is bought is the revive itself.
    c->set("kProductRevive", mv::record({{"chargeCredits", mv::list({credit("kCreditHardCurrency", 1)})},
                                         {"consumable", true}}));
    // Has a productId and no chargeCredits, unlike the products paid for with the game's own
    // credits.
    c->set("kProductRemoveAds", mv::record({{"purchaseCredits", mv::list({credit("kCreditNoAds", 100)})},
                                            {"productId", "net.test.iap.nonconsumable.removeads"},
                                            {"consumable", false}}));
    c->set("kProductSoftCurrencyPack1",
           mv::record({{"purchaseCredits", mv::list({credit("kCreditSoftCurrency", 40000)})},
                       {"productId", "net.test.iap.softcurrencypack1"},
                       {"consumable", true}}));
    // The empty charge list makes it free. Besides the coins it grants 1 of a credit that bears
    // the product's own name.
    c->set("kProductSoftCurrencyPackFacebook",
           mv::record({{"chargeCredits", mv::table()},
                       {"purchaseCredits", mv::list({credit("kCreditSoftCurrency", 8000),
                                                     credit("kProductSoftCurrencyPackFacebook", 1)})},
                       {"consumable", false}}));
    // Bought with coins, granting gems and an extra: the loop of the durability tests buys it.
    c->set("kGemForCoins", mv::record({{"chargeCredits", mv::list({credit("kCreditSoftCurrency", 3)})},
                                       {"purchaseCredits", mv::list({credit("kCreditHardCurrency", 1)})},
                                       {"extraCredits", mv::list({credit("kCreditNoAds", 2)})},
                                       {"consumable", true}}));
    return c;
}

struct EconomyRig : StoreRig {
    explicit EconomyRig(std::string documentsDir = {}) : StoreRig(std::move(documentsDir)) {
        // Both records must be defined before credits() or products() is first called, because
        // loading those reads them.
        engine.modules().define("MVConfig.MVCreditsConfig",
                                [](platform::Engine&) { return mv::Value(startingBalances()); });
        engine.modules().define("MVConfig.MVProductsConfig",
                                [](platform::Engine&) { return mv::Value(testCatalogue()); });
    }
    std::shared_ptr<mvlibrary::MVCredits> credits() { return mvlibrary::MVCredits::of(engine); }
    std::shared_ptr<mvlibrary::MVProducts> products() { return mvlibrary::MVProducts::of(engine); }
    // -1e9 stands for a missing document or name, so that a lost save is not taken for a balance
    // of 0.
    double balanceOnDisk(const char* name) const {
        const mv::Value doc = onDisk(std::string(mvlibrary::MVCredits::kFileName));
        return doc.isTable() ? doc.table()->number(name, -1e9) : -1e9;
    }
};

// What a load finds of the test catalogue's kGemForCoins purchases (3 coins for 1 gem and 2 of
// kCreditNoAds): the balances and the purchase count.
struct GemBalances {
    // After n purchases from a fresh start these are 500 - 3n, 1 + n, 2n and n; four purchases
    // give 488, 5, 8 and 4. Values that fit no single n mean that a purchase was saved in part.
    double coins, gems, extra, count;
};
inline GemBalances gemBalances(const std::string& documents) {
    // A new rig loads from the folder, so the answer owes nothing to what an earlier rig held in
    // memory. The result is plain numbers and outlives the rig.
    EconomyRig rig(documents);
    const auto products = rig.products();
    const auto credits = rig.credits();
    return {credits->getCredits("kCreditSoftCurrency"), credits->getCredits("kCreditHardCurrency"),
            credits->getCredits("kCreditNoAds"),
            products->getPurchaseCount(products->getProduct("kGemForCoins"))};
}

}  // namespace testing_support
