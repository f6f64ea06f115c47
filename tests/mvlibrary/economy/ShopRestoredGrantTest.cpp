// Store purchases whose grant a restore of the documents took back after the store forgot them: each
// is granted again at the next start, once, in whatever moment the documents came back to.

#include "mvlibrary/ShopRig.h"
#include "mvlibrary/economy/MVShop.h"
#include "platform/core/Json.h"
#include "platform/io/Files.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using testing_support::snapshot;
using testing_support::StoreShop;

namespace {

const std::string kPack = "net.test.iap.softcurrencypack1";
const std::string kCredits = "MVCreditsFile.json";
const std::string kProducts = "MVProductsFile.json";
const std::string kLedger = "MVShopFile.json";
const std::string kCopies = "MVTableToFile-copies.json";
const std::string kAccount = "store-account.json";

// Damage from outside: the file cut to half its length.
void halve(const std::string& path) {
    const std::string text = platform::files::read(path).value_or("");
    ASSERT_FALSE(text.empty()) << path;
    ASSERT_TRUE(platform::files::write(path, text.substr(0, text.size() / 2)).ok()) << path;
}

void copyFile(const std::string& from, const std::string& to) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

// Buys the coin pack through the store and lets the store consume it: the store forgets it for good.
void buyAndConsume(StoreShop& rig) {
    rig.buyPack();
    rig.engine.runFrames(3);
    ASSERT_FALSE(rig.engine.store().owns(kPack)) << "consumed";
    ASSERT_TRUE(rig.engine.store().unfinishedTransactions().empty());
}

// What a start over the documents ends with, once the store delivered what it holds.
struct Launch {
    double coins = 0, onDisk = 0, count = 0, charged = 0;
    bool heldAtStart = false;  // the store holds a pack to deliver again
    bool ownsPack = true;
    std::vector<std::string> posted;
    bool creditsRestored = false;  // the start found the credits damaged and took a copy
};

Launch launch(const std::string& documents) {
    StoreShop rig(documents);
    const bool held = rig.engine.store().owns(kPack);
    rig.engine.runFrames(3);
    Launch l{rig.coins(),
             rig.balanceOnDisk("kCreditSoftCurrency"),
             rig.products()->getPurchaseCount(rig.pack()),
             rig.engine.store().charged(kPack),
             held,
             rig.engine.store().owns(kPack),
             rig.take()};
    for (const auto& r : mvlibrary::MVTableToFile::of(rig.engine)->restorations())
        l.creditsRestored = l.creditsRestored || (r.fileName == kCredits && r.restored);
    return l;
}

TEST(ShopRestoredGrants, APackWhoseCreditsCameBackFromBeforeItsGrantIsGrantedAgainOnce) {
    testing_support::TempDir documents;
    {
        StoreShop rig(documents.path());
        rig.engine.runFrame();
        buyAndConsume(rig);
        ASSERT_EQ(rig.coins(), 40500);
        ASSERT_EQ(rig.s->settledTransactions()->count(), 1u);
    }
    halve(documents / kCredits);
    halve(documents / kCopies);

    const Launch later = launch(documents.path());
    EXPECT_TRUE(later.creditsRestored) << "the credits came back from their last good copy";
    EXPECT_EQ(later.coins, 40500) << "paid once, granted once";
    EXPECT_EQ(later.onDisk, 40500);
    EXPECT_EQ(later.count, 1);
    EXPECT_EQ(later.charged, 1);
    EXPECT_TRUE(later.posted.empty()) << "no purchase of its own";

    const Launch again = launch(documents.path());
    EXPECT_EQ(again.coins, 40500) << "granted again once, not at every start";
    EXPECT_EQ(again.count, 1);
    EXPECT_EQ(again.charged, 1);
}

TEST(ShopRestoredGrants, EachPaidPackIsHeldOnceInWhateverMomentTheDocumentsCameBackTo) {
    // Two packs bought and consumed; `before` is the folder between them, `atGrant` the store's record
    // the moment the second was granted and not yet consumed.
    testing_support::TempDir first, before;
    std::string atGrant;
    {
        StoreShop rig(first.path());
        rig.engine.runFrame();
        buyAndConsume(rig);
        snapshot(first.path(), before.path());
        mvlibrary::NotificationCentre::defaultCentre(rig.engine)
            ->registerListener(mvlibrary::kNotificationDidBuy, mv::Value([&](mv::Args) -> mv::Value {
                                   atGrant = platform::files::read(first / kAccount).value_or("");
                                   return {};
                               }));
        buyAndConsume(rig);
        ASSERT_EQ(rig.coins(), 80500);
        ASSERT_FALSE(atGrant.empty());
    }
    struct Case {
        const char* name;
        std::function<void(const std::string& documents)> change;
        bool damaged;  // the start finds the credits damaged and takes a copy
        bool delivered = false;
    };
    const Case cases[] = {
        {"the credits damaged with the copies: the second pack undone",
         [](const std::string& d) {
             halve(d + "/" + kCredits);
             halve(d + "/" + kCopies);
         },
         true},
        {"the credits and the counts damaged with the copies",
         [](const std::string& d) {
             halve(d + "/" + kCredits);
             halve(d + "/" + kProducts);
             halve(d + "/" + kCopies);
         },
         true},
        {"the credits damaged with the copies, the counts with no older copy to go back to",
         [](const std::string& d) {
             halve(d + "/" + kCredits);
             halve(d + "/" + kCopies);
             ASSERT_TRUE(platform::files::remove(d + "/" + kProducts + "-good").ok());
             ASSERT_TRUE(platform::files::remove(d + "/" + kCopies + "-good").ok());
         },
         true},
        {"nothing damaged", [](const std::string&) {}, false},
        // With the record of copies there, the store itself brings the second grant back.
        {"the credits put back by hand from before the second grant, the copies gone",
         [&](const std::string& d) {
             copyFile(before / kCredits, d + "/" + kCredits);
             ASSERT_TRUE(platform::files::remove(d + "/" + kCopies).ok());
         },
         false},
        {"the store's record put back too: it delivers the second pack again",
         [&](const std::string& d) {
             copyFile(before / kCredits, d + "/" + kCredits);
             ASSERT_TRUE(platform::files::remove(d + "/" + kCopies).ok());
             ASSERT_TRUE(platform::files::write(d + "/" + kAccount, atGrant).ok());
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir documents;
        snapshot(first.path(), documents.path());
        c.change(documents.path());
        const Launch later = launch(documents.path());
        EXPECT_TRUE(later.creditsRestored || !c.damaged);
        EXPECT_EQ(later.heldAtStart, c.delivered);
        EXPECT_EQ(later.coins, 80500);
        EXPECT_EQ(later.onDisk, 80500);
        EXPECT_EQ(later.count, 2);
        EXPECT_EQ(later.charged, 2);
        EXPECT_FALSE(later.ownsPack) << "a pack delivered again is consumed";
        EXPECT_TRUE(later.posted.empty()) << "nothing bought at this start";
        const Launch again = launch(documents.path());
        EXPECT_EQ(again.coins, 80500);
        EXPECT_EQ(again.count, 2);
    }
}

TEST(ShopRestoredGrants, CreditsLostWithNoCopyGetEveryPaidPackAgain) {
    // Started again from the starting balances, the credits hold no grant: each the store charged for
    // is given again, as the player paid for it.
    struct Case {
        const char* name;
        std::function<void(const std::string& documents)> lose;
    };
    const Case cases[] = {
        {"removed",
         [](const std::string& d) { ASSERT_TRUE(platform::files::remove(d + "/" + kCredits).ok()); }},
        {"damaged", [](const std::string& d) { halve(d + "/" + kCredits); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir documents;
        {
            StoreShop rig(documents.path());
            rig.engine.runFrame();
            buyAndConsume(rig);
            buyAndConsume(rig);
            ASSERT_EQ(rig.coins(), 80500);
        }
        c.lose(documents.path());
        ASSERT_TRUE(platform::files::remove(documents / (kCredits + "-good")).ok());
        ASSERT_TRUE(platform::files::remove(documents / kCopies).ok());
        const Launch later = launch(documents.path());
        EXPECT_EQ(later.coins, 80500) << "the starting 500 and both packs";
        EXPECT_EQ(later.onDisk, 80500);
        EXPECT_EQ(later.count, 2) << "the counts kept theirs";
        EXPECT_EQ(later.charged, 2);
        EXPECT_EQ(launch(documents.path()).coins, 80500);
    }
}

TEST(ShopRestoredGrants, AGrantThatCannotBeGivenAgainIsTriedAtTheNextStart) {
    testing_support::TempDir documents;
    {
        StoreShop rig(documents.path());
        rig.engine.runFrame();
        buyAndConsume(rig);
    }
    halve(documents / kCredits);
    halve(documents / kCopies);
    std::filesystem::create_directories(documents / (kCredits + "-joint/in-the-way"));
    {
        StoreShop rig(documents.path());
        EXPECT_EQ(rig.coins(), 500);
        EXPECT_EQ(rig.balanceOnDisk("kCreditSoftCurrency"), 500);
        ASSERT_FALSE(rig.errorHits().empty());
        EXPECT_NE(rig.errorHits().back().find("tried at the next start"), std::string::npos)
            << rig.errorHits().back();
        EXPECT_EQ(rig.alert(), "none");
    }
    std::filesystem::remove_all(documents / (kCredits + "-joint"));
    const Launch later = launch(documents.path());
    EXPECT_EQ(later.coins, 40500);
    EXPECT_EQ(later.onDisk, 40500);
    EXPECT_EQ(launch(documents.path()).coins, 40500);
}

// Writes a document back as a build from before the shop's generations left it: without `fields`,
// its tag without the marks of a member the joint write made or that only grows (or without a tag).
void asOlderBuild(const std::string& path, const std::vector<std::string>& fields) {
    auto doc = mv::json::decode(platform::files::read(path).value_or(""));
    ASSERT_TRUE(doc && doc->isTable()) << path;
    for (const std::string& f : fields)
        doc->table()->set(f, mv::Value());
    if (const mv::TablePtr tag = doc->table()->table("~joint")) {
        tag->set("made", mv::Value());
        tag->set("keep", mv::Value());
    }
    ASSERT_TRUE(platform::files::write(path, mv::json::encode(*doc)).ok()) << path;
}

TEST(ShopRestoredGrants, AnOlderShopDocumentWithoutGenerationsWorksAsBeforeAndIsNeverGrantedAgain) {
    // The moment a pack was granted, before the store heard of it, as an older build left it: the
    // shop's document without generations; the credits written alone since
    // (generation 0, below any grant), the copies gone.
    testing_support::TempDir first, documents;
    {
        StoreShop rig(first.path());
        mvlibrary::NotificationCentre::defaultCentre(rig.engine)
            ->registerListener(mvlibrary::kNotificationDidBuy, mv::Value([&](mv::Args) -> mv::Value {
                                   snapshot(first.path(), documents.path());
                                   return {};
                               }));
        rig.engine.runFrame();
        rig.buyPack();
        rig.engine.runFrames(3);
    }
    asOlderBuild(documents / kLedger, {"paidIn", "countedIn"});
    asOlderBuild(documents / kProducts, {});
    asOlderBuild(documents / kCredits, {"~joint"});
    ASSERT_TRUE(platform::files::remove(documents / kCopies).ok());

    StoreShop rig(documents.path());
    EXPECT_EQ(rig.s->grantedTransactions()->count(), 1u);
    EXPECT_EQ(rig.coins(), 40500) << "not granted again at the start";
    EXPECT_TRUE(rig.engine.store().owns(kPack));
    rig.engine.runFrames(3);
    EXPECT_TRUE(rig.take().empty()) << "delivered again, known, only consumed";
    EXPECT_EQ(rig.coins(), 40500);
    EXPECT_FALSE(rig.engine.store().owns(kPack));
    EXPECT_EQ(rig.s->grantedTransactions()->count(), 0u);
    EXPECT_EQ(rig.s->settledTransactions()->count(), 1u);

    buyAndConsume(rig);
    EXPECT_EQ(rig.coins(), 80500);
    const mv::Value ledger = rig.onDisk(kLedger);
    ASSERT_TRUE(ledger.isTable());
    EXPECT_EQ(ledger.table()->table("settled")->count(), 2u);
    EXPECT_EQ(ledger.table()->table("paidIn")->count(), 1u) << "only the new grant has one";
    EXPECT_EQ(launch(documents.path()).coins, 80500);
}

}  // namespace
