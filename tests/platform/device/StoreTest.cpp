/*
 * Drives the store through purchases, listings, restores and restarts, and checks what its
 * listener hears and what the account remembers. A request only queues work: the answer reaches
 * the listener given to init(), or the callback of loadProducts(), when poll() runs, so the tests
 * check state on both sides of a poll. The restart tests open one Store after another on the same
 * file in a temporary directory, each in a scope of its own, so the record on disk is all that one
 * launch passes to the next. A transaction has to be finished, and a consumable also consumed,
 * before later launches stop delivering it.
 */
#include "platform/device/Store.h"

#include "platform/io/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using platform::PurchaseOutcome;
using platform::Store;
using platform::StoreProduct;

namespace {

// The fixture sells one consumable, coins1, and one product bought for good, noads; the last field
// of a catalogue entry makes the difference. Its listener only collects transactions and never
// finishes them, so a test that needs one confirmed must do that itself.
struct StoreTest : ::testing::Test {
    Store store;
    std::vector<mv::TablePtr> transactions;

    StoreTest() {
        store.setCatalogue({
            {"com.zavru.coins1", "Coin pack", "1000 coins", 0.99, "$0.99", true},
            {"com.zavru.noads", "No ads", "Removes ads", 2.99, "$2.99", false},
        });
        // The listener holds a pointer to the fixture, which is sound because the store is a
        // member and cannot outlive it.
        store.init([this](const mv::TablePtr& e) {
            EXPECT_EQ(e->string("name"), "storeTransaction");
            transactions.push_back(e->table("transaction"));
        });
    }
    // Flattens each transaction to "state product", such as "failed com.zavru.coins1", so that one
    // comparison checks the number, order and outcome of everything delivered.
    std::vector<std::string> states() const {
        std::vector<std::string> s;
        for (const auto& t : transactions)
            s.push_back(t->string("state") + " " + t->string("productIdentifier"));
        return s;
    }
};

TEST_F(StoreTest, ListingsComeOnTheNextPollWithInvalidIdentifiersApart) {
    mv::TablePtr answer;
    store.loadProducts({"com.zavru.noads", "com.zavru.unknown", "com.zavru.coins1"},
                       [&](const mv::TablePtr& e) { answer = e; });
    // The callback must not run inside loadProducts(), since callers may not be ready for an
    // answer before the call returns.
    EXPECT_FALSE(answer);
    store.poll();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->string("name"), "productList");
    const auto products = answer->table("products");
    ASSERT_EQ(products->length(), 2u);
    // Tables count from 1. Noads was asked for first but stands second in the catalogue, so
    // finding it here shows that listings keep the order of the request.
    const auto noads = products->get(1).table();
    EXPECT_EQ(noads->string("productIdentifier"), "com.zavru.noads");
    EXPECT_EQ(noads->string("title"), "No ads");
    EXPECT_EQ(noads->string("description"), "Removes ads");
    EXPECT_EQ(noads->number("price"), 2.99);
    EXPECT_EQ(noads->string("localizedPrice"), "$2.99");
    // The unknown identifier stood between the two good ones; it goes to a list of its own and
    // leaves no gap in the products.
    EXPECT_EQ(answer->table("invalidProducts")->get(1), mv::Value("com.zavru.unknown"));
}

// With no catalogue there is nothing to check identifiers against, so each one asked for is listed
// as a product. Listings also work without init(), as they have their own callback.
TEST(StoreWithoutCatalogue, ListsEveryAskedIdentifier) {
    Store store;
    mv::TablePtr answer;
    store.loadProducts({"a", "b"}, [&](const mv::TablePtr& e) { answer = e; });
    store.poll();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->table("products")->length(), 2u);
    EXPECT_EQ(answer->table("products")->get(2).table()->string("productIdentifier"), "b");
}

TEST_F(StoreTest, SellsByDefaultAndTheAnswererChoosesOtherOutcomes) {
    store.purchase({"com.zavru.coins1"});
    // Buying, like listing, answers only on a poll, so nothing may have arrived yet.
    EXPECT_TRUE(transactions.empty());
    store.poll();
    ASSERT_EQ(transactions.size(), 1u);
    EXPECT_EQ(transactions[0]->string("state"), "purchased");
    EXPECT_EQ(transactions[0]->get("isError"), mv::Value(false));
    EXPECT_TRUE(store.owns("com.zavru.coins1"));

    // An answerer decides the outcome of the purchases that follow it. Without one the store
    // sells, as the first half of this test shows.
    store.setAnswerer([](const std::string&) {
        return PurchaseOutcome{.state = "failed", .errorType = -1005, .errorString = "User cancelled"};
    });
    store.purchase({"com.zavru.noads"});
    store.poll();
    ASSERT_EQ(transactions.size(), 2u);
    EXPECT_EQ(transactions[1]->string("state"), "failed");
    EXPECT_EQ(transactions[1]->number("errorType"), -1005);
    EXPECT_EQ(transactions[1]->string("errorString"), "User cancelled");
    // A failed purchase is an ordinary event with isError set and the answerer's error fields
    // copied through, and it leaves the product unowned.
    EXPECT_EQ(transactions[1]->get("isError"), mv::Value(true));
    EXPECT_FALSE(store.owns("com.zavru.noads"));
}

TEST_F(StoreTest, ConsumableMustBeConsumedBeforeItSellsAgain) {
    store.purchase({"com.zavru.coins1"});
    // Both purchases are queued before any poll. They are settled in order, so the first makes
    // coins1 owned and the second fails with kAlreadyOwned although nothing has been delivered in
    // between.
    store.purchase({"com.zavru.coins1"});
    store.poll();
    ASSERT_EQ(transactions.size(), 2u);
    EXPECT_EQ(transactions[1]->string("state"), "failed");
    EXPECT_EQ(transactions[1]->number("errorType"), Store::kAlreadyOwned);

    store.consumePurchase({"com.zavru.coins1"});
    // Only the first of these finds something to consume. The second is still answered, and the
    // purchase after them succeeds because coins1 is free again.
    store.consumePurchase({"com.zavru.coins1"});
    store.purchase({"com.zavru.coins1"});
    store.poll();
    EXPECT_EQ(states(), (std::vector<std::string>{"purchased com.zavru.coins1", "failed com.zavru.coins1",
                                                  "consumed com.zavru.coins1", "consumed com.zavru.coins1",
                                                  "purchased com.zavru.coins1"}));
    EXPECT_EQ(transactions[2]->get("isError"), mv::Value(false));
    // Both answers have the state "consumed", so isError is what tells a real consumption from one
    // that had nothing to consume.
    EXPECT_EQ(transactions[3]->get("isError"), mv::Value(true));
}

TEST_F(StoreTest, RestoreDeliversOnlyBoughtNonConsumables) {
    // Restoring an account that bought nothing sends no event at all, not even an empty one.
    store.restore();
    store.poll();
    EXPECT_TRUE(transactions.empty());
    store.purchase({"com.zavru.noads"});
    // Coins1 is owned and unconsumed at the time of the restore, so its absence below comes from
    // its being consumable.
    store.purchase({"com.zavru.coins1"});
    store.poll();
    // Drops the two "purchased" events so that only what the restore delivers is compared.
    transactions.clear();
    store.restore();
    store.poll();
    EXPECT_EQ(states(), (std::vector<std::string>{"restored com.zavru.noads"}));
}

TEST(StoreAccount, WhatWasBoughtIsRestoredInALaterLaunch) {
    testing_support::TempDir dir;
    const std::vector<StoreProduct> catalogue = {{"noads", "No ads", "", 2.99, "$2.99", false},
                                                 {"coins", "Coins", "", 0.99, "$0.99", true}};
    {
        Store store(dir / "store.json");
        store.setCatalogue(catalogue);
        // Finishing here matters: an unfinished noads would be delivered again by the later launch
        // and show up in the restored list beside the real restore.
        store.init([&store](const mv::TablePtr& e) { store.finishTransaction(e->table("transaction")); });
        store.purchase({"noads", "coins"});
        // The consumption is queued behind the purchase and settled in the same poll, so the coins
        // are bought and used up before this launch ends.
        store.consumePurchase({"coins"});
        store.poll();
    }
    Store later(dir / "store.json");
    later.setCatalogue(catalogue);
    std::vector<std::string> restored;
    later.init([&](const mv::TablePtr& e) {
        restored.push_back(e->table("transaction")->string("productIdentifier"));
    });
    // Ownership comes from the record and is known before the first poll of this launch.
    EXPECT_TRUE(later.owns("noads"));
    EXPECT_FALSE(later.owns("coins")) << "consumed before the launch ended";
    later.restore();
    later.poll();
    EXPECT_EQ(restored, std::vector<std::string>{"noads"});
    // Accounts are kept per file, so a store on another path knows nothing of this purchase.
    EXPECT_FALSE(Store(dir / "other.json").owns("noads"));
}

TEST_F(StoreTest, FinishedTransactionsLeaveTheUnfinishedList) {
    store.purchase({"com.zavru.coins1"});
    store.purchase({"com.zavru.noads"});
    store.poll();
    EXPECT_EQ(store.unfinishedTransactions().size(), 2u);
    store.finishTransaction(transactions[0]);
    const auto left = store.unfinishedTransactions();
    ASSERT_EQ(left.size(), 1u);
    // The list holds identifiers, not tables. Finishing the first transaction must remove that one
    // and leave the other in place.
    EXPECT_EQ(left[0], transactions[1]->string("identifier"));
}

TEST_F(StoreTest, UnavailableStoreAndUnknownProductsFail) {
    store.setCanMakePurchases(false);
    EXPECT_FALSE(store.canMakePurchases());
    store.purchase({"com.zavru.coins1"});
    // Purchasing is allowed again before the poll, and the first request still fails: availability
    // counts at the moment of purchase(), not at delivery.
    store.setCanMakePurchases(true);
    // This one fails for another reason, as the store is available but its catalogue has no such
    // product. Both failures arrive as events, so a caller is not left waiting.
    store.purchase({"com.zavru.nothing"});
    store.poll();
    EXPECT_EQ(states(), (std::vector<std::string>{"failed com.zavru.coins1", "failed com.zavru.nothing"}));
    EXPECT_FALSE(store.owns("com.zavru.coins1"));
    EXPECT_FALSE(Store().canMakePurchases()) << "not started";
}

TEST_F(StoreTest, RequestsMadeByAListenerWaitForTheNextPoll) {
    // A second init() replaces the fixture's listener. Were both kept, each transaction would be
    // collected twice and the counts below would be off.
    store.init([this](const mv::TablePtr& e) {
        transactions.push_back(e->table("transaction"));
        // The size check makes the request once; without it the "consumed" event would ask for
        // another consumption, and so on with every poll.
        if (transactions.size() == 1) store.consumePurchase({"com.zavru.coins1"});
    });
    store.purchase({"com.zavru.coins1"});
    store.poll();
    // The consumption asked for during delivery must not join the poll in progress, or a listener
    // that answers each event with a request could keep one poll running for ever.
    EXPECT_EQ(transactions.size(), 1u);
    store.poll();
    EXPECT_EQ(states(),
              (std::vector<std::string>{"purchased com.zavru.coins1", "consumed com.zavru.coins1"}));
}

}  // namespace

namespace {

// An exception from the listener leaves poll() and reaches its caller. The transaction being
// delivered counts as delivered, and those behind it stay queued for the next poll.
TEST(StoreListenerFailure, AListenerThatThrowsLosesNoOtherTransaction) {
    Store store;
    std::vector<std::string> got;
    store.init([&](const mv::TablePtr& e) {
        const std::string id = e->table("transaction")->string("productIdentifier");
        got.push_back(id);
        if (id == "a") throw mv::Error("listener failed");
    });
    store.purchase({"a"});
    store.purchase({"b"});
    EXPECT_THROW(store.poll(), mv::Error);
    store.poll();
    // One "a" and one "b": the throwing delivery is not repeated within this launch, and the one
    // behind it is not lost.
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b"}));
}

}  // namespace

namespace {

// One run of the program over a given record. init() is separate from construction so that a test
// can choose an answerer or read the account before the store starts. The listener captures this
// object, so a Launch must stay where it was built.
struct Launch {
    Store store;
    std::vector<mv::TablePtr> got;
    explicit Launch(const std::string& file) : store(file) {
        store.setCatalogue(
            {{"noads", "No ads", "", 2.99, "$2.99", false}, {"coins", "Coins", "", 0.99, "$0.99", true}});
    }
    void init() {
        store.init([this](const mv::TablePtr& e) { got.push_back(e->table("transaction")); });
    }
    // Started, coins bought, and the store's answer left pending: nothing is delivered yet.
    void leaveCoinsPending() {
        init();
        // "pending" is an outcome without an event: the purchase is neither sold nor refused, and
        // waits in the account for a later answerer.
        store.setAnswerer([](const std::string&) { return PurchaseOutcome{.state = "pending"}; });
        store.purchase({"coins"});
        store.poll();
    }
    // Like the fixture's states(), with the identifier added, because these tests must tell a
    // transaction that comes again from a new one for the same product.
    std::vector<std::string> seen() const {
        std::vector<std::string> s;
        for (const auto& t : got)
            s.push_back(t->string("state") + " " + t->string("productIdentifier") + " " +
                        t->string("identifier"));
        return s;
    }
};

TEST(StoreQueue, WhatWasNotConfirmedComesAgainAfterARestartUnderItsOwnIdentifier) {
    testing_support::TempDir dir;
    std::string coinsId, noadsId;
    {
        Launch first(dir / "store.json");
        first.init();
        // One call with two products gives two transactions, each with its own identifier, in the
        // order asked.
        first.store.purchase({"coins", "noads"});
        first.store.poll();
        ASSERT_EQ(first.got.size(), 2u);
        coinsId = first.got[0]->string("identifier");
        noadsId = first.got[1]->string("identifier");
        EXPECT_NE(coinsId, noadsId);
        first.store.finishTransaction(first.got[0]);  // coins finished but not consumed; noads not finished
    }
    Launch second(dir / "store.json");
    second.init();
    second.store.poll();
    // Noads comes again because it was never finished, the coins because they were finished but
    // not consumed. Both keep their first identifier, by which a program can recognise what it has
    // already handled. The unfinished one comes first.
    EXPECT_EQ(second.seen(),
              (std::vector<std::string>{"purchased noads " + noadsId, "purchased coins " + coinsId}));
    for (const auto& t : second.got)
        second.store.finishTransaction(t);
    // The consumption has to precede the new purchase, which would otherwise fail as already
    // owned. The poll adds two events to the two redelivered ones: the consumption at index 2 and
    // the new sale at index 3.
    second.store.consumePurchase({"coins"});
    second.store.purchase({"coins"});
    second.store.poll();
    ASSERT_EQ(second.got.size(), 4u);
    const std::string thirdId = second.got[3]->string("identifier");
    EXPECT_NE(thirdId, coinsId) << "identifiers are unique across launches";
    EXPECT_NE(thirdId, noadsId);
    // Two sales of coins, one per launch; delivering the first one again did not charge for it.
    EXPECT_EQ(second.store.charged("coins"), 2);

    Launch third(dir / "store.json");
    third.init();
    third.store.poll();
    // The second launch finished noads and consumed the first coins, so only the coins it bought
    // last are still open.
    EXPECT_EQ(third.seen(), std::vector<std::string>{"purchased coins " + thirdId})
        << "only the unconsumed one";
    EXPECT_EQ(third.store.charged("coins"), 2);
    EXPECT_EQ(third.store.charged("noads"), 1);
}

TEST(StoreQueue, APendingPurchaseIsAnsweredByTheNextAnswerer) {
    Launch launch("");
    launch.leaveCoinsPending();
    EXPECT_TRUE(launch.got.empty());
    EXPECT_EQ(launch.store.pendingPurchases(), 1u);
    EXPECT_EQ(launch.store.charged("coins"), 0);
    // An empty answerer is still an answerer: setting it gives waiting purchases the default
    // outcome, a sale, at the next poll.
    launch.store.setAnswerer({});
    launch.store.poll();
    ASSERT_EQ(launch.got.size(), 1u);
    EXPECT_EQ(launch.got[0]->string("state"), "purchased");
    // The charge is made when the purchase is answered, not when it was asked for; it was still 0
    // above.
    EXPECT_EQ(launch.store.charged("coins"), 1);
    EXPECT_EQ(launch.store.pendingPurchases(), 0u);
}

// A purchase left pending is in the account: later launches keep it waiting until an answerer comes,
// which answers it once (also when chosen before the store starts, as a script's first frame does);
// the launch after that finds it answered, whatever the answer was.
TEST(StoreQueue, APendingPurchaseOutlivesRestartsAndIsAnsweredOnce) {
    struct Case {
        const char* answer;
        const char* delivered;
        double charged;
    };
    // One answer that sells and one that refuses, since a refusal must settle the purchase just as
    // finally, only without a charge.
    for (const Case& c : {Case{"purchased", "purchased coins", 1}, Case{"cancelled", "cancelled coins", 0}}) {
        SCOPED_TRACE(c.answer);
        testing_support::TempDir dir;
        const std::string file = dir / "store.json";
        {
            Launch first(file);
            first.leaveCoinsPending();
            EXPECT_TRUE(first.got.empty());
        }
        {
            Launch unanswered(file);
            unanswered.init();
            // No answerer was set in this launch, so the poll must leave the purchase waiting. The
            // default sale applies to new purchases, not to one found pending in the record.
            unanswered.store.poll();
            EXPECT_TRUE(unanswered.got.empty());
            EXPECT_EQ(unanswered.store.pendingPurchases(), 1u);
        }
        {
            Launch answering(file);
            answering.store.setAnswerer(
                [&](const std::string&) { return PurchaseOutcome{.state = c.answer}; });
            answering.init();
            answering.store.poll();
            ASSERT_EQ(answering.got.size(), 1u);
            const auto& t = answering.got[0];
            EXPECT_EQ(t->string("state") + " " + t->string("productIdentifier"), c.delivered);
            EXPECT_EQ(answering.store.charged("coins"), c.charged);
            EXPECT_EQ(answering.store.pendingPurchases(), 0u);
            // Finishing, and consuming if it was sold, closes the transaction. Otherwise the next
            // launch would deliver it again for that reason, and its silence would prove nothing.
            answering.store.finishTransaction(t);
            if (c.charged) answering.store.consumePurchase({"coins"});
            answering.store.poll();
        }
        Launch after(file);
        // Offers an answer on purpose: if the purchase were still recorded as pending, this would
        // settle it a second time.
        after.store.setAnswerer({});
        after.init();
        after.store.poll();
        // The message is built only when the check fails, and then there is a first element to
        // read.
        EXPECT_TRUE(after.got.empty()) << after.seen()[0];
        EXPECT_EQ(after.store.charged("coins"), c.charged) << "never answered a second time";
    }
}

// A pending purchase has its identifier from the save that records it. A record put back from that
// moment after the purchase was answered (by hand, or as the last good copy of a damaged record)
// answers it again under that identifier, which the program knows as a transaction it had.
TEST(StoreQueue, APendingPurchaseAnsweredAgainFromAnOlderRecordKeepsItsIdentifier) {
    struct Case {
        const char* how;
        bool confirmed;  // the answering launch finished and consumed it, else it ended at the delivery
    };
    for (const Case& c :
         {Case{"an older record put back", true}, Case{"the record damaged, its copy taken", false}}) {
        SCOPED_TRACE(c.how);
        testing_support::TempDir dir;
        const std::string file = dir / "store.json";
        {
            Launch first(file);
            first.leaveCoinsPending();
            ASSERT_TRUE(first.got.empty());
        }
        // A snapshot of the record with the purchase still waiting, taken after the first launch
        // has closed.
        const std::string whilePending = platform::files::read(file).value_or("");
        std::string answered;
        {
            Launch answering(file);
            answering.init();
            answering.store.setAnswerer({});
            answering.store.poll();
            ASSERT_EQ(answering.got.size(), 1u);
            answered = answering.got[0]->string("identifier");
            if (c.confirmed) {
                answering.store.finishTransaction(answering.got[0]);
                answering.store.consumePurchase({"coins"});
                answering.store.poll();
            }
        }
        // Either the whole earlier record goes back, valid but out of date, or a fragment that
        // cannot be parsed, which makes the store turn to its own copy.
        ASSERT_TRUE(platform::files::write(file, c.confirmed ? whilePending : "{\"own").ok());
        Launch again(file);
        again.store.setAnswerer({});
        again.init();
        again.store.poll();
        // Only the damaged record counts as a restoration. An older record that parses is accepted
        // as it is, with nothing to report.
        EXPECT_EQ(again.store.recordRestoration().has_value(), !c.confirmed);
        EXPECT_EQ(again.seen(), std::vector<std::string>{"purchased coins " + answered});
    }
}

// Records written before pending purchases had identifiers hold bare product identifiers: those are
// answered too, under an identifier given then.
TEST(StoreQueue, PendingPurchasesOfEitherRecordFormAreAnsweredOnce) {
    testing_support::TempDir dir;
    const std::string file = dir / "store.json";
    // One pending entry in each form: a bare string, and an object that already has its
    // identifier. The launch count of 7 goes with the identifier "desktop-7-1".
    ASSERT_TRUE(platform::files::write(file, R"({"owned": [], "bought": {}, "unfinished": [], "charged": {},)"
                                             R"( "pending": ["coins", {"productIdentifier": "noads",)"
                                             R"( "identifier": "desktop-7-1"}], "launch": 7})")
                    .ok());
    {
        Launch answering(file);
        // Pending purchases are read when the store is constructed, before init().
        EXPECT_EQ(answering.store.pendingPurchases(), 2u);
        answering.init();
        answering.store.setAnswerer({});
        answering.store.poll();
        ASSERT_EQ(answering.got.size(), 2u);
        const std::string coinsId = answering.got[0]->string("identifier");
        // The bare entry gets a new identifier, which must not repeat the one its neighbour
        // already holds.
        EXPECT_TRUE(coinsId.starts_with("desktop-") && coinsId != "desktop-7-1") << coinsId;
        EXPECT_EQ(answering.seen(),
                  (std::vector<std::string>{"purchased coins " + coinsId, "purchased noads desktop-7-1"}));
        EXPECT_EQ(answering.store.pendingPurchases(), 0u);
        for (const auto& t : answering.got)
            answering.store.finishTransaction(t);
        answering.store.consumePurchase({"coins"});
        answering.store.poll();
    }
    Launch after(file);
    after.store.setAnswerer({});
    after.init();
    after.store.poll();
    EXPECT_TRUE(after.got.empty()) << after.seen()[0];
    EXPECT_EQ(after.store.charged("coins"), 1);
    EXPECT_EQ(after.store.charged("noads"), 1);
}

TEST(StoreQueue, HeldListingsAreAnsweredOnlyOnceReleased) {
    Store store;
    int answers = 0;
    store.holdListings(true);
    store.loadProducts({"a"}, [&](const mv::TablePtr&) { ++answers; });
    store.poll();
    // A second poll shows that a held request is neither answered late nor dropped; it is answered
    // once after the release.
    store.poll();
    EXPECT_EQ(answers, 0);
    store.holdListings(false);
    store.poll();
    EXPECT_EQ(answers, 1);
}

TEST(StoreQueue, APurchaseTheStoreCannotRecordFailsAndIsNotCharged) {
    testing_support::TempDir dir;
    // The folder does not exist, so the record cannot be written. A sale that could not be
    // remembered would be lost at the next start, so it has to fail and leave neither ownership
    // nor a charge.
    Launch launch(dir / "no-such-folder/store.json");
    launch.init();
    launch.store.purchase({"coins"});
    launch.store.poll();
    ASSERT_EQ(launch.got.size(), 1u);
    EXPECT_EQ(launch.got[0]->string("state"), "failed");
    EXPECT_TRUE(launch.got[0]->boolean("isError"));
    EXPECT_FALSE(launch.store.owns("coins"));
    EXPECT_EQ(launch.store.charged("coins"), 0);
}

}  // namespace

namespace {

TEST(StoreAccount, ADamagedRecordIsKeptAsideAndItsLastGoodCopyTakenWithoutGivingAnIdentifierAgain) {
    testing_support::TempDir dir;
    const std::vector<StoreProduct> catalogue = {{"noads", "No ads", "", 2.99, "$2.99", false},
                                                 {"coins", "Coins", "", 0.99, "$0.99", true},
                                                 {"gems", "Gems", "", 0.99, "$0.99", true}};
    std::vector<std::string> identifiers;  // of every delivery, "identifier product"
    // Runs one whole launch that buys a product, and returns what the store reports about
    // restoring its record. Only sales are noted, since the listener also hears the answers to its
    // consume requests.
    auto launch = [&](const char* product) {
        Store store(dir / "store.json");
        store.setCatalogue(catalogue);
        store.init([&](const mv::TablePtr& e) {
            const mv::TablePtr t = e->table("transaction");
            if (t->string("state") == "purchased")
                identifiers.push_back(t->string("identifier") + " " + t->string("productIdentifier"));
            store.finishTransaction(e->table("transaction"));
            // Runs for every event, also for the answer to an earlier consume, so it is the fixed
            // number of polls that ends the exchange.
            store.consumePurchase({"coins"});
        });
        store.purchase({product});
        store.poll();
        // The first poll delivers the sale; this one settles the consumption that the listener
        // asked for meanwhile.
        store.poll();
        return store.recordRestoration();
    };
    EXPECT_FALSE(launch("noads"));
    EXPECT_FALSE(launch("coins"));
    ASSERT_TRUE(platform::files::exists(dir / "store.json-good"));
    // Nine characters of the record are too few to parse, so the next launch finds it damaged.
    const std::string damaged = platform::files::read(dir / "store.json").value_or("").substr(0, 9);
    ASSERT_TRUE(platform::files::write(dir / "store.json", damaged).ok());

    // Marks where the identifiers given before the damage end.
    const std::size_t before = identifiers.size();
    const auto restoration = launch("gems");
    ASSERT_TRUE(restoration);
    EXPECT_TRUE(restoration->restored);
    EXPECT_GT(restoration->copyTime, 0);
    // The damaged text is kept unchanged under a numbered name, so taking the copy destroys
    // nothing.
    EXPECT_EQ(platform::files::read(dir / "store.json-damaged-1").value_or("?"), damaged);
    EXPECT_TRUE(Store(dir / "store.json").owns("noads"));
    // The purchase of this launch has an identifier of its own: the lost record may have counted a
    // launch more than its copy.
    std::string bought;
    // Looks for the gems by name, because the copy may be older than the lost record and bring
    // other deliveries first. An entry such as "desktop-7-1 gems" is cut at its space, index 11,
    // which leaves the identifier.
    for (std::size_t i = before; i < identifiers.size(); ++i)
        if (identifiers[i].ends_with(" gems")) bought = identifiers[i].substr(0, identifiers[i].find(' '));
    ASSERT_FALSE(bought.empty()) << testing::PrintToString(identifiers);
    for (std::size_t i = 0; i < before; ++i)
        EXPECT_NE(identifiers[i].substr(0, identifiers[i].find(' ')), bought)
            << testing::PrintToString(identifiers);

    // A side file beside a sound record is a save that never finished.
    ASSERT_TRUE(platform::files::write(dir / "store.json-new", R"({"owned": ["coins"]})").ok());
    // The side file claims the coins are owned. Opening the store must ignore that claim, keep the
    // sound record and remove the leftover.
    EXPECT_FALSE(Store(dir / "store.json").owns("coins"));
    EXPECT_FALSE(platform::files::exists(dir / "store.json-new"));
}

}  // namespace
