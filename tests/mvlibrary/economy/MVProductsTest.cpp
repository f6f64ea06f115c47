/*
 * Pins down how the catalogue's products are looked up, bought, sold, refunded and counted, and
 * how each of these moves credit balances and counts together in memory and on disk. A product is
 * a shared table record: tests fetch it from MVProducts, pass it back to the operations, then
 * compare the rig's credits and countOnDisk with the expected sums. The figures assume a fresh rig
 * with 500 coins and 1 gem. Save failures are provoked by putting a folder where the joint file
 * has to be written. The last test adds a completion, which runs between the joint write and the
 * final answer of buyProduct.
 */
#include "mvlibrary/economy/MVProducts.h"

#include "mvlibrary/EconomyRig.h"
#include "platform/input/Input.h"

#include <gtest/gtest.h>
#include <string>

using mvlibrary::MVProducts;

namespace {

// Held as a std::string so that suffixes such as the joint one can be appended to it.
const std::string kCounts(MVProducts::kFileName);

// Reads the count from the saved document, not from memory. A document that is not a table, a
// product without an entry and an entry without the field all give -1, which keeps "nothing
// written" apart from a stored 0.
double countOnDisk(const testing_support::EconomyRig& rig, const char* product, const char* field) {
    const mv::Value doc = rig.onDisk(kCounts);
    const mv::TablePtr entry = doc.isTable() ? doc.table()->table(product) : nullptr;
    return entry ? entry->number(field, -1) : -1;
}

TEST(Products, GetProductAnswersTheCataloguesOwnRecordStampedWithItsName) {
    testing_support::EconomyRig rig;
    const auto products = rig.products();
    const mv::TablePtr revive = products->getProduct("kProductRevive");
    ASSERT_NE(revive, nullptr);
    EXPECT_EQ(revive->string("name"), "kProductRevive");
    // Changes the record itself, so the next lookup shows whether the catalogue hands out its own
    // record or a copy.
    revive->set("chargeCredits", mv::list({testing_support::credit("kCreditHardCurrency", 4)}));
    EXPECT_EQ(products->getProduct("kProductRevive"), revive) << "the same record, changes kept";
    EXPECT_EQ(products->getProduct("kNoSuch"), nullptr);
    EXPECT_EQ(products->getProductForId("net.test.iap.softcurrencypack1")->string("name"),
              "kProductSoftCurrencyPack1");
    EXPECT_EQ(products->getProductForId("net.test.none"), nullptr);
    EXPECT_EQ(products->getIAPProductsList().size(), 2u);
    EXPECT_TRUE(products->hasNonConsumableIAP());
    EXPECT_EQ(rig.engine.globals().get("MVProducts").as<MVProducts>(), products);
}

TEST(Products, TheAttachedOperationsTakeTheProductFirst) {
    testing_support::EconomyRig rig;
    const mv::TablePtr revive = rig.products()->getProduct("kProductRevive");
    // The operations are plain functions stored in the record and do not know which product they
    // belong to, so the record goes in as the first argument.
    const mv::Value self(revive);
    EXPECT_EQ(revive->get("quantityChargeCredit")(self, "kCreditHardCurrency"), mv::Value(1));
    // A credit the product does not charge is answered with false, not 0. A caller comparing
    // numbers has to allow for both kinds.
    EXPECT_EQ(revive->get("quantityChargeCredit")(self, "kCreditSoftCurrency"), mv::Value(false));
    EXPECT_EQ(revive->get("canBuyProductWithCredits")(self), mv::Value(true)) << "1 gem at the start";
    EXPECT_EQ(revive->get("productIsIAP")(self), mv::Value(false));
    // The revive costs 1 gem and the rig starts with 1, so this purchase empties the balance and
    // the same question asked below turns false.
    ASSERT_TRUE(rig.products()->buyProduct(revive));
    EXPECT_EQ(revive->get("getPurchaseCount")(self), mv::Value(1));
    EXPECT_EQ(revive->get("canBuyProductWithCredits")(self), mv::Value(false)) << "no gem left";
    int operations = 0;
    // Counts the function values in the record, so adding or removing an attached operation means
    // changing the 12 below.
    revive->forEach([&](const mv::Value&, const mv::Value& v) { operations += v.isFunction() ? 1 : 0; });
    EXPECT_EQ(operations, 12);
}

TEST(Products, TheShareGiftIsFreeGrantsItsMarkerAndTheMarkerAloneSaysItWasClaimed) {
    testing_support::EconomyRig rig;
    const auto products = rig.products();
    const auto credits = rig.credits();
    const mv::TablePtr gift = products->getProduct("kProductSoftCurrencyPackFacebook");
    EXPECT_TRUE(products->hasEnoughChargedCredits(gift)) << "an empty charge list is free";
    EXPECT_FALSE(products->alreadyBoughtProduct(gift));
    ASSERT_TRUE(products->buyProduct(gift));
    // 500 coins at the start plus the 8000 of the gift.
    EXPECT_EQ(credits->getCredits("kCreditSoftCurrency"), 8500);
    // The marker is a credit named after the product itself. It is held separately from the coins,
    // so spending them does not touch it.
    EXPECT_EQ(credits->getCredits("kProductSoftCurrencyPackFacebook"), 1);
    EXPECT_EQ(products->getPurchaseCount(gift), 1);
    EXPECT_TRUE(products->alreadyBoughtProduct(gift));
    // Spending every coin must not make the gift claimable again.
    credits->setCredits("kCreditSoftCurrency", 0);
    EXPECT_TRUE(products->alreadyBoughtProduct(gift));
    // Nothing is charged for the gift, so an empty purse is no reason to refuse it; it is refused
    // because it is already claimed.
    EXPECT_FALSE(products->canBuyProductWithCredits(gift));
}

// Whether remove-ads counts as bought follows from the balance of kCreditNoAds, not from the
// purchase count. The second row shows it: bought once, balance set to 0, answered as not bought.
TEST(Products, WhatCountsAsBoughtAsATable) {
    struct Case {
        const char* what;
        const char* product;
        double noAds;
        bool buy;
        bool bought;
    } cases[] = {
        {"remove-ads while its credit is not 0, never bought", "kProductRemoveAds", 100, false, true},
        {"remove-ads bought but the credit back at 0", "kProductRemoveAds", 0, true, false},
        {"a negative balance counts as held", "kProductRemoveAds", -1, false, true},
    };
    for (const Case& c : cases) {
        testing_support::EconomyRig rig;
        const mv::TablePtr p = rig.products()->getProduct(c.product);
        if (c.buy) {
            ASSERT_TRUE(rig.products()->buyProduct(p, true));
        }
        // Set after the optional purchase, because buying grants the same credit and would
        // otherwise overwrite the balance the case asks for.
        rig.credits()->setCredits("kCreditNoAds", c.noAds);
        EXPECT_EQ(rig.products()->alreadyBoughtProduct(p), c.bought) << c.what;
    }
}

TEST(Products, AnUnlockProductIsBoughtOnceCountedAndThenNoLongerForSale) {
    testing_support::EconomyRig rig;
    const auto products = rig.products();
    // Built by hand and not taken from the catalogue. It grants no credit, so there is no balance
    // from which a purchase could be read, and "consumable" false is what limits it to one
    // purchase.
    const mv::TablePtr unlock =
        mv::record({{"name", "kVehicleRedUnlock"},
                    {"chargeCredits", mv::list({testing_support::credit("kCreditSoftCurrency", 100)})},
                    {"consumable", false}});
    products->addProductFunctions(unlock);
    EXPECT_TRUE(products->canBuyProductWithCredits(unlock));
    ASSERT_TRUE(products->buyProduct(unlock));
    EXPECT_TRUE(products->alreadyBoughtProduct(unlock));
    // A million coins rules out lack of money as the reason for the refusal below.
    rig.credits()->setCredits("kCreditSoftCurrency", 1e6);
    EXPECT_FALSE(products->canBuyProductWithCredits(unlock));
    EXPECT_EQ(countOnDisk(rig, "kVehicleRedUnlock", "purchaseCount"), 1);
    ASSERT_TRUE(products->resetPurchaseCount(unlock));
    EXPECT_EQ(products->getPurchaseCount(unlock), 0);
}

TEST(Products, StorePacksHaveNoChargeAndAStorePurchaseGrantsWithoutCharging) {
    testing_support::EconomyRig rig;
    const auto products = rig.products();
    const mv::TablePtr pack = products->getProduct("kProductSoftCurrencyPack1");
    // A pack without any charge list is not affordable with credits, while the share gift with an
    // empty list is free. Missing and empty must stay distinct.
    EXPECT_FALSE(products->hasEnoughChargedCredits(pack));
    EXPECT_FALSE(products->productIsCreditPurchaseable(pack));
    const mv::TablePtr gems = products->getProduct("kGemForCoins");
    // Passing true marks a store purchase. The product normally costs 3 coins; here the 500 stay
    // whole, while the gem is granted and the purchase counted.
    ASSERT_TRUE(products->buyProduct(gems, true));
    EXPECT_EQ(rig.credits()->getCredits("kCreditSoftCurrency"), 500) << "not charged";
    EXPECT_EQ(rig.credits()->getCredits("kCreditHardCurrency"), 2);
    EXPECT_EQ(products->getPurchaseCount(gems), 1);
}

// The product charges 3 coins for 1 gem and adds 2 of kCreditNoAds as an extra. The three
// operations run on the same rig, so each expected figure builds on the one before.
TEST(Products, BuySellAndRefundMoveCreditsAndCountsTogetherOnDisk) {
    testing_support::EconomyRig rig;
    const auto products = rig.products();
    const mv::TablePtr p = products->getProduct("kGemForCoins");
    ASSERT_TRUE(products->buyProduct(p));
    EXPECT_EQ(rig.balanceOnDisk("kCreditSoftCurrency"), 497);
    EXPECT_EQ(rig.balanceOnDisk("kCreditHardCurrency"), 2);
    EXPECT_EQ(rig.balanceOnDisk("kCreditNoAds"), 2) << "the extra credit";
    EXPECT_EQ(countOnDisk(rig, "kGemForCoins", "purchaseCount"), 1);

    // A sale reverses the charge and the main grant: 497 + 3 = 500 coins and 2 - 1 = 1 gem. It has
    // its own count and leaves the purchase count alone.
    ASSERT_TRUE(products->sellProduct(p));
    EXPECT_EQ(rig.balanceOnDisk("kCreditSoftCurrency"), 500);
    EXPECT_EQ(rig.balanceOnDisk("kCreditHardCurrency"), 1);
    EXPECT_EQ(rig.balanceOnDisk("kCreditNoAds"), 2) << "a sale keeps the extra";
    EXPECT_EQ(countOnDisk(rig, "kGemForCoins", "purchaseCount"), 1) << "a sale keeps the purchase count";
    EXPECT_EQ(countOnDisk(rig, "kGemForCoins", "sellingCount"), 1);

    // A refund pays the 3 coins back again, 500 + 3 = 503, and differs from a sale by also
    // removing the extra, 2 - 2 = 0. It is added to the same sellingCount.
    ASSERT_TRUE(products->refundProduct(p));
    EXPECT_EQ(rig.balanceOnDisk("kCreditSoftCurrency"), 503);
    EXPECT_EQ(rig.balanceOnDisk("kCreditNoAds"), 0) << "a refund takes the extra back";
    EXPECT_EQ(countOnDisk(rig, "kGemForCoins", "sellingCount"), 2);
}

TEST(Products, APurchaseThatCannotBeSavedChangesNothingAndIsAnsweredFalse) {
    testing_support::EconomyRig rig;
    const auto products = rig.products();
    const mv::TablePtr p = products->getProduct("kGemForCoins");
    // A folder under the joint file's name keeps that file from being written, so the purchase
    // fails at its save and not at its checks.
    ASSERT_TRUE(
        platform::files::makeFolders(rig.doc(kCounts + std::string(mvlibrary::MVTableToFile::kJointSuffix)))
            .ok());
    EXPECT_FALSE(products->buyProduct(p));
    EXPECT_EQ(rig.credits()->getCredits("kCreditSoftCurrency"), 500) << "memory unchanged";
    EXPECT_EQ(products->getPurchaseCount(p), 0);
    EXPECT_EQ(rig.balanceOnDisk("kCreditSoftCurrency"), 500) << "disk unchanged";
}

TEST(Products, CountsAreReadBackAtTheNextLoadAndDamagedOnesStartAgain) {
    testing_support::TempDir documents;
    {
        // The inner scope destroys this rig before the next one opens the same folder.
        testing_support::EconomyRig rig(documents.path());
        ASSERT_TRUE(rig.products()->buyProduct(rig.products()->getProduct("kGemForCoins")));
    }
    {
        testing_support::EconomyRig rig(documents.path());
        EXPECT_EQ(rig.products()->getPurchaseCount(rig.products()->getProduct("kGemForCoins")), 1);
    }
    // One entry has text where a number belongs and the other is sound, to show that damage is
    // judged entry by entry.
    const std::string damaged =
        R"({"kGemForCoins": {"purchaseCount": "two"}, "kProductRevive": {"purchaseCount": 3}})";
    ASSERT_TRUE(platform::files::write(documents / kCounts, damaged).ok());
    // Damaged with the copy of the purchase: no version of the purchase's moment is left to take.
    ASSERT_TRUE(platform::files::remove(documents / "MVTableToFile-copies.json").ok());
    testing_support::EconomyRig rig(documents.path());
    const auto products = rig.products();
    // The unusable count starts again at 0, while the sound one in the same document keeps its 3.
    EXPECT_EQ(products->getPurchaseCount(products->getProduct("kGemForCoins")), 0);
    EXPECT_EQ(products->getPurchaseCount(products->getProduct("kProductRevive")), 3);
    // The damaged text is set aside word for word under a new name, so nothing of it is lost when
    // the counts are saved again.
    EXPECT_EQ(rig.text(documents / (kCounts + "-damaged-1")), damaged);
    EXPECT_FALSE(rig.hits().empty());
    EXPECT_TRUE(products->buyProduct(products->getProduct("kGemForCoins")));
}

// An entry whose name matches but which has no quantity is an error, not a charge of 0. Asking for
// a credit the list does not name does not reach that entry and gives 0.
TEST(Products, QuantityChargeCreditStopsOnANamedEntryWithoutQuantity) {
    testing_support::EconomyRig rig;
    const mv::TablePtr p = mv::record(
        {{"name", "kBroken"}, {"chargeCredits", mv::list({mv::record({{"name", "kCreditHardCurrency"}})})}});
    EXPECT_THROW(rig.products()->quantityChargeCredit(p, "kCreditHardCurrency"), mv::Error);
    EXPECT_EQ(rig.products()->chargedCreditsOfType(p, "kCreditSoftCurrency"), 0);
}

}  // namespace

namespace {

// A completion runs after the joint write: true keeps the purchase; false writes the documents back
// as they were; false when even that cannot be written leaves the purchase counted, memory as disk.
TEST(Products, APurchaseWhoseCompletionFailsIsTakenBackWhole) {
    // One way a completion can end, with the state expected afterwards. The coins and the count
    // are checked both in memory and on disk, since the two must agree even when taking back
    // fails.
    struct Case {
        const char* name;
        bool completes;
        bool blocksWritingBack;
        double coins, count;  // afterwards, in memory and on disk
        bool answer;
    };
    for (const Case& c : {Case{"completed", true, false, 497, 1, true},
                          Case{"not completed: taken back", false, false, 500, 0, false},
                          Case{"not completed, not taken back", false, true, 497, 1, false}}) {
        SCOPED_TRACE(c.name);
        testing_support::EconomyRig rig;
        const auto products = rig.products();
        const mv::TablePtr p = products->getProduct("kGemForCoins");
        int runs = 0;
        products->setCompletion("kGemForCoins", [&] {
            ++runs;
            EXPECT_EQ(rig.balanceOnDisk("kCreditSoftCurrency"), 497) << "after the joint write";
            // Blocked from inside the completion because the purchase's own joint write must
            // succeed first. The next joint write, the one that would restore the old documents,
            // then meets the folder.
            if (c.blocksWritingBack) {
                EXPECT_TRUE(platform::files::makeFolders(
                                rig.doc(kCounts + std::string(mvlibrary::MVTableToFile::kJointSuffix)))
                                .ok());
            }
            return c.completes;
        });
        EXPECT_EQ(products->buyProduct(p), c.answer);
        // The completion must run once per purchase, also when its failure leads to the documents
        // being written back.
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(rig.credits()->getCredits("kCreditSoftCurrency"), c.coins);
        EXPECT_EQ(rig.balanceOnDisk("kCreditSoftCurrency"), c.coins);
        EXPECT_EQ(products->getPurchaseCount(p), c.count);
        // A first purchase that is taken back leaves no entry for the product, so the disk gives
        // -1 where memory gives 0.
        EXPECT_EQ(countOnDisk(rig, "kGemForCoins", "purchaseCount"), c.count == 0 ? -1 : c.count)
            << "no entry";
    }
}

}  // namespace
