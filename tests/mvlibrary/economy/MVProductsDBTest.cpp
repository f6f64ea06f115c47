/*
 * Runs the product table from MVProductsDB::of through lookups by name and store identifier,
 * purchase counting, temporary products and release. Each test builds an EconomyRig, takes the
 * table from its engine and fills it with catalogue() through createDB before asking for products.
 * The counting test opens two rigs in turn over one documents folder, so the count the second one
 * reads has to come from disk.
 */
#include "mvlibrary/economy/MVProductsDB.h"

#include "mvlibrary/EconomyRig.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using mvlibrary::MVProductsDB;
using testing_support::credit;

namespace {

// The four rows cover an empty productId, a name full of quotes and SQL, a row named like a likely
// column, and no productId at all. Two of them carry a usable store identifier.
mv::TablePtr catalogue() {
    auto c = mv::table();
    c->set("kGem", mv::record({{"chargeCredits", mv::list({credit("kCreditSoftCurrency", 3)})},
                               {"purchaseCredits", mv::list({credit("kCreditHardCurrency", 1)})},
                               {"productId", ""},
                               {"consumable", true}}));
    c->set("it's \"quoted\"; DROP TABLE product; --",
           mv::record({{"purchaseCredits", mv::list({credit("kCreditNoAds", 1)})},
                       {"productId", "net.test.quoted"}}));
    c->set("id", mv::record({{"productId", "net.test.id"}}));
    c->set("kNoId", mv::record({{"consumable", false}}));
    return c;
}

TEST(ProductsDB, NamesWithQuotesAndTheWordIdRoundTripThroughBoundValues) {
    testing_support::EconomyRig rig;
    auto db = MVProductsDB::of(rig.engine);
    ASSERT_NE(db, nullptr);
    db->createDB(catalogue());
    const auto quoted = db->getProduct("it's \"quoted\"; DROP TABLE product; --");
    ASSERT_NE(quoted, nullptr);
    EXPECT_EQ(quoted->string("productId"), "net.test.quoted");
    const auto id = db->getProduct("id");
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->string("name"), "id");
    EXPECT_EQ(db->getProductForId("net.test.id")->string("name"), "id");
    EXPECT_EQ(db->getProduct("kGem")->table("chargeCredits")->items().size(), 1u);
    EXPECT_EQ(db->getProduct("kGem")->get("consumable"), mv::Value(true));
    EXPECT_EQ(db->getProduct("nothing"), nullptr);
    // Neither the empty identifier nor a missing one is listed.
    EXPECT_EQ(db->getIAPProductsList(), (std::vector<std::string>{"net.test.quoted", "net.test.id"}));
    EXPECT_EQ(rig.engine.globals().get("MVProducts").as<MVProductsDB>(), db);
}

TEST(ProductsDB, TwoPurchasesAreCountedOnTheRowAfterANewEngine) {
    testing_support::TempDir documents;
    {
        testing_support::EconomyRig rig(documents.path());
        auto db = MVProductsDB::of(rig.engine);
        db->createDB(catalogue());
        ASSERT_TRUE(db->buyProduct(db->getProduct("kGem")));
        ASSERT_TRUE(db->buyProduct(db->getProduct("kGem")));
        // The rig starts with 500 coins and 1 gem. Two purchases at 3 coins leave 500 - 6 = 494
        // and add two gems, 1 + 2 = 3.
        EXPECT_EQ(rig.balanceOnDisk("kCreditSoftCurrency"), 494);
        EXPECT_EQ(rig.balanceOnDisk("kCreditHardCurrency"), 3);
    }
    // No createDB here: the row and its count must already be in the documents folder.
    testing_support::EconomyRig rig(documents.path());
    auto db = MVProductsDB::of(rig.engine);
    EXPECT_EQ(db->getPurchaseCount(db->getProduct("kGem")), 2);
}

TEST(ProductsDB, ATemporaryProductShadowsItsRowAndCountsOnItsRecord) {
    testing_support::EconomyRig rig;
    auto db = MVProductsDB::of(rig.engine);
    db->createDB(catalogue());
    db->addNewProduct(mv::record({{"name", "kGem"}, {"productId", "net.test.gem"}}));
    const auto gem = db->getProduct("kGem");
    EXPECT_EQ(gem->string("productId"), "net.test.gem");
    // The row's own identifier is empty, so this entry comes from the temporary product, which is
    // listed ahead of the rows.
    EXPECT_EQ(db->getIAPProductsList().front(), "net.test.gem");
    ASSERT_TRUE(db->buyProduct(gem, true));
    EXPECT_EQ(db->getPurchaseCount(db->getProduct("kGem")), 1);
    EXPECT_TRUE(db->alreadyBoughtProduct(gem)) << "a product granting no credit counts as bought";
}

TEST(ProductsDB, AfterTheExitItLetsGoAndAnswersNothing) {
    testing_support::EconomyRig rig;
    auto db = MVProductsDB::of(rig.engine);
    db->createDB(catalogue());
    db->release();
    // The test still holds the pointer, so the object is alive and has to answer empty rather than
    // fail.
    EXPECT_EQ(db->getProduct("kGem"), nullptr);
    EXPECT_TRUE(db->getIAPProductsList().empty());
}

}  // namespace
