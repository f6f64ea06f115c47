// The first version of the product catalogue: the table "product", the configured catalogue looked up
// first, the product questions against the balances, and purchases that are whole or not at all.
#include "mvlibrary/old/MVProductsDBV1.h"

#include "mvlibrary/EconomyRig.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/economy/MVDB.h"
#include "platform/core/Events.h"
#include "platform/io/Database.h"

#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using mvlibrary::MVProductsDBV1;
using testing_support::credit;

// The base rig is built first, so its engine exists by the time the catalogue is loaded into it.
// Tests then talk to the loaded object directly, while the engine's other parts find the same
// object through the global.
struct ProductsRig : testing_support::EconomyRig {
    std::shared_ptr<MVProductsDBV1> products;
    // Giving the documents of another rig opens the same files again, which is how a second start
    // of the program is played.
    explicit ProductsRig(std::string documents = {}) : EconomyRig(std::move(documents)) {
        mvlibrary::MVRequire::of(engine);
        products = mvlibrary::require(engine, "MVProductsDB-v1").as<MVProductsDBV1>();
    }
    // Sets the balance to b outright instead of adding to it, so a test can put a negative or a
    // zero amount in place.
    void balance(const char* name, double b) { (void)credits()->setCredits(name, b); }
};

// Builds a product record as a program would configure it. A null charge or purchase leaves its
// key out altogether, which is not the same as an empty list: the queries below answer differently
// for the two.
mv::TablePtr product(mv::TablePtr charge, mv::TablePtr purchase, mv::Value productId, bool consumable) {
    mv::TablePtr p = mv::table();
    if (charge) p->set("chargeCredits", charge);
    if (purchase) p->set("purchaseCredits", purchase);
    p->set("productId", productId);
    p->set("consumable", consumable);
    return p;
}

TEST(MVProductsDBV1, LoadingMakesTheGlobalAndTheTableOfSixColumns) {
    ProductsRig rig;
    ASSERT_NE(rig.products, nullptr);
    EXPECT_EQ(rig.engine.globals().get("MVProducts").as<MVProductsDBV1>(), rig.products);
    // A connection of the test's own reads the same file while the rig still holds it, so the
    // answer comes from the database and not from the catalogue object.
    platform::Database db(rig.doc("data.db"));
    std::vector<std::string> columns;
    for (const auto& row : db.query("PRAGMA table_info(product)"))
        columns.push_back(row->string("name") + " " + row->string("type"));
    // The flag and both credit lists are declared CHAR like the plain strings, so the catalogue
    // has to turn them back into values when it reads a row.
    EXPECT_EQ(columns, (std::vector<std::string>{"id INTEGER", "purchaseCredits CHAR", "chargeCredits CHAR",
                                                 "productId CHAR", "consumable CHAR", "name CHAR"}));
    // A second load over the same file finds the table there.
    ProductsRig again(rig.documents);
    // The rig above is still alive here, so two catalogues hold the file at once, and making the
    // table must put up with one that is already there.
    EXPECT_NE(again.products, nullptr);
}

TEST(MVProductsDBV1, AConfiguredProductIsFoundBeforeARowAndGainsTheQueries) {
    ProductsRig rig;
    // The stored and the configured product share the name "pack" and the identifier "id.pack",
    // and differ in their credits, so the answer shows which of the two was found.
    auto stored = mv::record(
        {{"pack", product(nullptr, mv::list({credit("kCreditSoftCurrency", 5)}), "id.pack", true)}});
    rig.products->createDB(stored);
    auto configured = product(mv::list({credit("kCreditHardCurrency", 2)}), nullptr, "id.pack", false);
    // A configured product carries its own name, while createDB takes the name from the key of the
    // record.
    configured->set("name", "pack");
    rig.products->addNewProduct(configured);
    const mv::Value byName = rig.products->getProduct("pack");
    ASSERT_TRUE(byName.isTable());
    // The configured product comes back as the table that was handed in. A stored one comes back
    // as a PersistentObject instead, as the tests below show.
    EXPECT_EQ(byName.table(), configured);
    EXPECT_EQ(rig.products->getProductForId("id.pack").table(), configured);
    // The queries are put on the caller's own record as functions. They take the product as their
    // first argument, so they are called with the record they hang on.
    const mv::Value query = configured->get("quantityChargeCredit");
    ASSERT_TRUE(query.isFunction());
    EXPECT_EQ(query(mv::Value(configured), mv::Value("kCreditHardCurrency")), mv::Value(2));
    // The identifier makes it a store product, even though it also has a price in credits.
    EXPECT_EQ(configured->get("productIsIAP")(mv::Value(configured)), mv::Value(true));
    // Not configured and not stored: nothing.
    EXPECT_TRUE(rig.products->getProduct("other").isNil());
    // A nil name or identifier gives nil and does not stop the program.
    EXPECT_TRUE(rig.products->getProduct(mv::Value()).isNil());
    EXPECT_TRUE(rig.products->getProductForId(mv::Value()).isNil());
}

TEST(MVProductsDBV1, CreateDBTwiceStoresTwiceAndTheFirstRowAnswers) {
    ProductsRig rig;
    // createDB adds rows without looking for a name that is already stored. After both calls the
    // table holds two rows called "a", with "id.a" before "id.b".
    rig.products->createDB(mv::record({{"a", product(nullptr, nullptr, "id.a", true)}}));
    rig.products->createDB(mv::record({{"a", product(nullptr, nullptr, "id.b", true)}}));
    EXPECT_EQ(rig.products->getIAPProductsList(), (std::vector<std::string>{"id.a", "id.b"}));
    // The lookup by name stops at the earlier row, so the later "id.b" does not replace the
    // product; it can still be seen in the list of identifiers.
    const auto row = rig.products->getProduct("a").as<mvlibrary::PersistentObject>();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->get("productId"), mv::Value("id.a"));
}

TEST(MVProductsDBV1, TheIAPListHoldsOnlyRowsWithAnIdentifier) {
    ProductsRig rig;
    // The rows differ in their identifiers, and just the one with "id.store" is listed. That one
    // is not consumable, so the flag plays no part in the choice.
    rig.products->createDB(mv::record({{"credits", product(mv::table(), nullptr, mv::Value(), true)},
                                       {"empty", product(nullptr, nullptr, "", true)},
                                       {"store", product(nullptr, nullptr, "id.store", false)}}));
    // The list is made from the rows of the table: a configured product stays out of it even with
    // a good identifier.
    auto configured = product(nullptr, nullptr, "id.configured", true);
    configured->set("name", "configured");
    rig.products->addNewProduct(configured);
    EXPECT_EQ(rig.products->getIAPProductsList(), (std::vector<std::string>{"id.store"}));
}

TEST(MVProductsDBV1, AQuotedNameRoundTripsThroughTheTable) {
    ProductsRig rig;
    // The name holds both kinds of quote, a closing bracket and a semicolon. Pasted into a
    // statement as it stands, it would end the string early and run the rest as SQL.
    const std::string name = "Bob's \"pack\"); DROP TABLE product; --";
    auto table = mv::table();
    table->set(name, product(nullptr, mv::list({credit("kCreditNoAds", 1)}), "id.'x'", false));
    rig.products->createDB(table);
    const auto row = rig.products->getProduct(name).as<mvlibrary::PersistentObject>();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->get("name"), mv::Value(name));
    EXPECT_NE(rig.products->getProductForId("id.'x'").as<mvlibrary::PersistentObject>(), nullptr);
    // The flag went through a CHAR column and must come back as a boolean, since a text such as
    // "false" would count as true in a plain test for a value.
    EXPECT_EQ(row->get("consumable"), mv::Value(false));
    // The credit list survives the table too: the row can be asked like a record, and finds the
    // one kCreditNoAds it was stored with.
    EXPECT_EQ(rig.products->purchasedCreditsOfType(mv::Value(row), "kCreditNoAds"), 1);
}

TEST(MVProductsDBV1, ANonConsumableWhoseCreditsAreHeldCountsAsBought) {
    ProductsRig rig;
    // It grants two types. The rig starts with 1 of kCreditHardCurrency, so that one is held
    // throughout and kCreditNoAds decides the answer.
    const mv::Value p(product(mv::list({credit("kCreditSoftCurrency", 1)}),
                              mv::list({credit("kCreditNoAds", 1), credit("kCreditHardCurrency", 1)}),
                              mv::Value(), false));
    rig.balance("kCreditNoAds", -1);  // a negative balance counts as held
    EXPECT_TRUE(rig.products->alreadyBoughtProduct(p));
    EXPECT_FALSE(rig.products->canBuyProductWithCredits(p));
    // With kCreditNoAds at 0 one of the two granted types is missing. Holding the other is not
    // enough to count as bought, so the product can be bought again.
    rig.balance("kCreditNoAds", 0);
    EXPECT_FALSE(rig.products->alreadyBoughtProduct(p));
    EXPECT_TRUE(rig.products->canBuyProductWithCredits(p));
    // A product that grants nothing has no credit that could be missing, so it counts as bought
    // from the start.
    EXPECT_TRUE(rig.products->alreadyBoughtProduct(mv::Value(product(nullptr, nullptr, mv::Value(), false))));
}

TEST(MVProductsDBV1, AConsumableCanBeBoughtWheneverTheBalancesCoverIt) {
    ProductsRig rig;
    // The price of 500 is exactly the starting balance, so an equal balance is enough. One coin
    // less, 499, is not.
    const mv::Value p(product(mv::list({credit("kCreditSoftCurrency", 500)}), nullptr, mv::Value(), true));
    EXPECT_TRUE(rig.products->canBuyProductWithCredits(p));
    rig.balance("kCreditSoftCurrency", 499);
    EXPECT_FALSE(rig.products->hasEnoughChargedCredits(p));
    // Without a list of charges the answer is no, not a free purchase.
    EXPECT_FALSE(
        rig.products->hasEnoughChargedCredits(mv::Value(product(nullptr, nullptr, mv::Value(), true))));
    // An empty list of charges is enough to make the product one that is bought with credits; what
    // matters here is that the list is there.
    EXPECT_TRUE(rig.products->productIsCreditPurchaseable(
        mv::Value(product(mv::table(), nullptr, mv::Value(), true))));
}

TEST(MVProductsDBV1, QuantityChargeCreditIsFalseWhenAbsentAndAnErrorForAnEntryWithoutQuantity) {
    ProductsRig rig;
    const mv::Value charged(
        product(mv::list({credit("kCreditSoftCurrency", 7)}), nullptr, mv::Value(), true));
    // A type that is charged gives its number. An absent type, or an absent list, gives false
    // rather than nil or 0, so callers must not do sums with the answer unchecked.
    EXPECT_EQ(rig.products->quantityChargeCredit(charged, "kCreditSoftCurrency"), mv::Value(7));
    EXPECT_EQ(rig.products->quantityChargeCredit(charged, "kCreditHardCurrency"), mv::Value(false));
    EXPECT_EQ(
        rig.products->quantityChargeCredit(mv::Value(product(nullptr, nullptr, mv::Value(), true)), "x"),
        mv::Value(false));
    // The entry without a quantity comes first in the list, ahead of the sound one.
    const mv::Value broken(
        product(mv::list({mv::record({{"name", "kCreditNoAds"}}), credit("kCreditSoftCurrency", 7)}), nullptr,
                mv::Value(), true));
    // Asking for kCreditSoftCurrency fails as well, although its own entry is complete: the walk
    // through the list meets the broken entry before it reaches the match.
    for (const char* asked : {"kCreditSoftCurrency", "kCreditNoAds"}) {
        try {
            (void)rig.products->quantityChargeCredit(broken, asked);
            // The case is written out by hand because the text of the error is compared too, and a
            // call that returns must count as a failure.
            ADD_FAILURE() << asked;
        } catch (const mv::Error& e) {
            EXPECT_EQ(std::string(e.what()), MVProductsDBV1::kQuantityError);
        }
    }
}

TEST(MVProductsDBV1, BuyingChargesGrantsAndSavesTheBalancesAndTheRow) {
    ProductsRig rig;
    rig.products->createDB(
        mv::record({{"gem", product(mv::list({credit("kCreditSoftCurrency", 3)}),
                                    mv::list({credit("kCreditHardCurrency", 1)}), mv::Value(), true)}}));
    const mv::Value row = rig.products->getProduct("gem");
    rig.products->buyProduct(row);
    // Read back from the file: 500 - 3 = 497 coins, and 1 + 1 = 2 of the hard currency.
    EXPECT_EQ(rig.balanceOnDisk("kCreditSoftCurrency"), 497);
    EXPECT_EQ(rig.balanceOnDisk("kCreditHardCurrency"), 2);
    // With the second argument true the charge is skipped but the grant still happens, so the hard
    // currency goes from 2 to 3.
    rig.products->buyProduct(row, true);  // paid through the store: nothing charged
    EXPECT_EQ(rig.balanceOnDisk("kCreditSoftCurrency"), 497);
    EXPECT_EQ(rig.balanceOnDisk("kCreditHardCurrency"), 3);
}

TEST(MVProductsDBV1, OnExitTheSharedConnectionStaysOpenForOthers) {
    ProductsRig rig;
    auto db = mvlibrary::MVDB::of(rig.engine);
    // A second persistent class of the same MVDB, joined to the same file, stands for another part
    // of the program that is still using the connection.
    auto other = db->persistent("Other");
    auto connection = other->establishConnection("sqlite3", db->path());
    // On exit the catalogue lets go of its own hold on the connection and must not close it,
    // because other classes may still have to save.
    rig.engine.runtime().dispatchEvent(mv::record({{"name", "system"}, {"type", "applicationExit"}}));
    EXPECT_EQ(rig.products->productClass()->connection(), nullptr);
    EXPECT_NE(other->connection(), nullptr);
    // A real statement proves that the connection still works, where a pointer that is not null
    // would not; 0 is SQLite's code for success.
    EXPECT_EQ(connection->execute("CREATE TABLE IF NOT EXISTS other (id INTEGER PRIMARY KEY)"), 0);
}

// A child that buys for ever, killed at random moments: the balances on the disk always hold whole
// purchases.
TEST(MVProductsDBV1, AChildKilledBetweenChargeAndGrantNeverLeavesAHalfPurchase) {
    // Made once, outside the loop, so each round goes on from the balances the killed child of the
    // round before left behind.
    testing_support::TempDir documents;
    // A fixed seed gives the same row of delays on each run, though the moment of the kill still
    // depends on the machine.
    std::mt19937 random(777);
    for (int round = 0; round < 8; ++round) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ends[0]);
            // The rig is made after the fork, inside the child, because an SQLite connection must
            // not be carried over from one process to another.
            ProductsRig rig(documents.path());
            const mv::Value gem(product(mv::list({credit("kCreditSoftCurrency", 3)}),
                                        mv::list({credit("kCreditHardCurrency", 1)}), mv::Value(), true));
            // The byte tells the parent that loading is done, so the kill falls among purchases
            // and not in the start. _exit leaves at once, without running the parent's test runner
            // a second time in the child.
            if (write(ends[1], "r", 1) != 1) _exit(3);
            for (;;)
                rig.products->buyProduct(gem);
        }
        // The parent gives up its writing end, so if the child dies early the read sees the end of
        // the pipe and fails instead of waiting for ever.
        close(ends[1]);
        char c = 0;
        ASSERT_EQ(read(ends[0], &c, 1), 1);
        // Waits between 1 and 21 milliseconds, to hit different places in the purchase.
        usleep(1000 + random() % 20000);
        // SIGKILL cannot be caught, so the child gets no chance to finish or tidy up, and the disk
        // holds what had been saved by then.
        kill(child, SIGKILL);
        int status = 0;
        // The child must be gone before its files are opened again, or it could still be writing
        // to them.
        waitpid(child, &status, 0);
        close(ends[0]);
        testing_support::EconomyRig after(documents.path());
        const double coins = after.credits()->getCredits("kCreditSoftCurrency");
        const double gems = after.credits()->getCredits("kCreditHardCurrency");
        // Each purchase takes 3 coins and gives 1 gem, from 500 and 1. Ten purchases leave 470 and
        // 11, and 30 = 3 * 10. A charge saved without its grant would leave 30 against 3 * 9.
        EXPECT_EQ(500 - coins, 3 * (gems - 1)) << "round " << round;
    }
}

}  // namespace

namespace {

// The rig's loading has set the global MVProducts to this catalogue, and the remote part is given
// nothing but the engine, so it has to find the catalogue by itself.
TEST(MVProductsDBV1, RemoteProductsReachTheOlderCatalogueWhenItIsTheGlobal) {
    ProductsRig rig;
    mvlibrary::MVRemoteIAP remote(rig.engine);
    const mv::Value document(mv::record(
        {{"remotePack", mv::record({{"productId", "id.remote"},
                                    {"consumable", true},
                                    {"purchaseCredits", mv::list({credit("kCreditSoftCurrency", 10)})}})}}));
    // The document holds one product, and apply answers with 1.
    EXPECT_EQ(remote.apply(document), 1);
    const mv::Value found = rig.products->getProductForId("id.remote");
    ASSERT_TRUE(found.isTable());
    // The record in the document has no name of its own: the key "remotePack" becomes the name.
    // The product arrives as a table, so it was added as a configured product and not as a row.
    EXPECT_EQ(found.table()->get("name"), mv::Value("remotePack"));
}

}  // namespace
