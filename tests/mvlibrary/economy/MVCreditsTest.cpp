/*
 * Runs the credit balances against a real JSON document in a rig's documents folder and compares
 * what memory answers with what lies on disk. One rig stands for one launch: a test about the next
 * launch closes the first rig's scope and builds a second over the same folder. A document that is
 * to be found at the launch has to be put in place before the first credits() call, because
 * loading happens there. The last tests empty the documents of purchases and settings as well,
 * since these come back from a copy in the same way.
 */
#include "mvlibrary/economy/MVCredits.h"

#include "mvlibrary/EconomyRig.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "platform/input/Input.h"

#include <gtest/gtest.h>
#include <string>

using mvlibrary::MVCredits;

namespace {

// Held as std::string so that suffixes such as "-damaged-1" and "-new" can be joined to it with +.
const std::string kDoc(MVCredits::kFileName);

TEST(Credits, AFirstLaunchStartsFromTheStartingBalancesAndWritesTheFileAtOnce) {
    testing_support::EconomyRig rig;
    ASSERT_NE(rig.credits(), nullptr);
    // Nothing has been changed or saved explicitly yet, so a table on disk here was written by the
    // launch itself.
    const mv::Value doc = rig.onDisk(kDoc);
    ASSERT_TRUE(doc.isTable()) << rig.text(rig.doc(kDoc));
    EXPECT_EQ(doc.table()->number("kCreditSoftCurrency"), 500);
    EXPECT_EQ(doc.table()->number("kCreditHardCurrency"), 1);
    for (const char* zero :
         {"kCreditNoAds", "kProductSoftCurrencyPackFacebook", "kProductHardCurrencyPackFacebook"})
        EXPECT_EQ(doc.table()->get(zero), mv::Value(0)) << zero;
    // The global has to be this very object: a reader that goes through the globals then shares
    // the same balances.
    EXPECT_EQ(rig.engine.globals().get("MVCredits").as<MVCredits>(), rig.credits());
}

TEST(Credits, ALaterLaunchAddsOnlyMissingNamesAndKeepsZeroBalances) {
    testing_support::EconomyRig rig;
    // The stored 0 differs from the starting balance of 1, so a merge that took zero for missing
    // would show up as 1. kOther is no starting balance and must survive.
    rig.put(rig.doc(kDoc), R"({"kCreditSoftCurrency": 20, "kCreditHardCurrency": 0, "kOther": 7})");
    const auto credits = rig.credits();
    EXPECT_EQ(credits->getCredits("kCreditSoftCurrency"), 20);
    EXPECT_EQ(credits->getCredits("kCreditHardCurrency"), 0);
    EXPECT_EQ(credits->getCredits("kOther"), 7);
    // No balance was changed in between, so the 0 on disk shows that the missing name was written
    // by the load, not by a later change.
    EXPECT_EQ(rig.balanceOnDisk("kCreditNoAds"), 0) << "a name that joined the starting balances";
    EXPECT_EQ(rig.balanceOnDisk("kCreditSoftCurrency"), 20);
}

// Each row starts from 500 soft and 1 hard: 1 - 1 = 0, 500 - 800 = -300, and both names that stand
// at nothing count up from 0. The operation answers the new balance, not whether it was saved.
TEST(Credits, MovesOfBalancesAsATable) {
    struct Case {
        const char* what;
        std::function<double(MVCredits&)> op;
        const char* name;
        double answer, stored;
    } cases[] = {
        {"remove without a quantity removes 1",
         [](MVCredits& c) { return c.removeCredits("kCreditHardCurrency"); }, "kCreditHardCurrency", 0, 0},
        {"no floor", [](MVCredits& c) { return c.removeCredits("kCreditSoftCurrency", 800); },
         "kCreditSoftCurrency", -300, -300},
        {"add to an absent name starts from 0", [](MVCredits& c) { return c.addCredits("kNew", 5); }, "kNew",
         5, 5},
        {"add without a quantity adds 1", [](MVCredits& c) { return c.addCredits("kCreditNoAds"); },
         "kCreditNoAds", 1, 1},
    };
    for (const Case& c : cases) {
        // A new rig for each row keeps one row's balance from leaking into the next.
        testing_support::EconomyRig rig;
        EXPECT_EQ(c.op(*rig.credits()), c.answer) << c.what;
        // No save is called here: a move without further arguments has to reach the file by
        // itself.
        EXPECT_EQ(rig.balanceOnDisk(c.name), c.stored) << c.what;
        EXPECT_TRUE(rig.credits()->lastSaveSucceeded()) << c.what;
    }
}

TEST(Credits, AnUnknownNameReadsZeroAndIsNotAdded) {
    testing_support::EconomyRig rig;
    EXPECT_EQ(rig.credits()->getCredits("kNeverSeen"), 0);
    // The save is needed for the proof. Without it the name could sit in memory and still be
    // missing from the file.
    ASSERT_TRUE(rig.credits()->saveCredits());
    EXPECT_FALSE(rig.onDisk(kDoc).table()->has("kNeverSeen"));
}

TEST(Credits, ANotSavedChangeReachesTheFileOnSuspendOrExit) {
    for (const char* event : {"applicationSuspend", "applicationExit"}) {
        testing_support::EconomyRig rig;
        // The third argument holds the write back: memory answers 42 while the file keeps the
        // starting 1 until the event arrives.
        EXPECT_TRUE(rig.credits()->setCredits("kCreditHardCurrency", 42, true));
        EXPECT_EQ(rig.credits()->getCredits("kCreditHardCurrency"), 42) << "every reader sees it at once";
        EXPECT_EQ(rig.balanceOnDisk("kCreditHardCurrency"), 1) << event;
        rig.engine.input().system(event);
        EXPECT_EQ(rig.balanceOnDisk("kCreditHardCurrency"), 42) << event;
    }
}

TEST(Credits, ADocumentThatIsNoJsonIsKeptAsideAndTheStartingBalancesComeBack) {
    testing_support::EconomyRig rig;
    rig.put(rig.doc(kDoc), "{oops");
    EXPECT_EQ(rig.credits()->getCredits("kCreditSoftCurrency"), 500);
    // The unreadable text is moved aside unchanged, and with no earlier copy to go back to, the
    // starting balances are written in its place.
    EXPECT_EQ(rig.text(rig.doc(kDoc + "-damaged-1")), "{oops");
    EXPECT_EQ(rig.balanceOnDisk("kCreditSoftCurrency"), 500);
    EXPECT_FALSE(rig.hits().empty());
}

TEST(Credits, ABalanceNoOneCanHaveMakesTheDocumentDamagedAndTheLastGoodCopyComesBack) {
    // Text, a table, fractions and whole numbers beyond 9007199254740992 (2 to the 53rd) are
    // refused. Past that limit a double can no longer hold every whole number, and
    // 9007199254740994 is the next one it can.
    for (const char* balance :
         {R"("lots")", "-2.5", "1e300", "2.5", "9007199254740994", "-9007199254740994", "{}"}) {
        // Declared outside the inner scope, so the folder outlasts the first launch and the second
        // one finds its files.
        const testing_support::TempDir documents;
        {
            testing_support::EconomyRig rig(documents.path());
            ASSERT_TRUE(rig.credits()->setCredits("kCreditHardCurrency", 9));
            // The second write is what leaves a copy holding 9 beside a document holding 12. With
            // a single write the copy would not hold the 9 expected below.
            ASSERT_TRUE(rig.credits()->setCredits("kCreditHardCurrency", 12));
        }
        // The hard balance of 40 is valid by itself, yet it must not be taken over: one bad
        // balance condemns the whole document.
        const std::string damaged =
            std::string(R"({"kCreditSoftCurrency": )") + balance + R"(, "kCreditHardCurrency": 40})";
        ASSERT_TRUE(platform::files::write(documents / kDoc, damaged).ok());
        testing_support::EconomyRig rig(documents.path());
        const auto credits = rig.credits();
        EXPECT_EQ(credits->getCredits("kCreditSoftCurrency"), 500) << balance;
        EXPECT_EQ(credits->getCredits("kCreditHardCurrency"), 9)
            << balance << ": the copy before the last write";
        EXPECT_EQ(rig.text(rig.doc(kDoc + "-damaged-1")), damaged) << balance;
        // The restored balances have to be usable at once: 9 + 2 = 11.
        EXPECT_EQ(credits->addCredits("kCreditHardCurrency", 2), 11) << balance;
        ASSERT_FALSE(rig.hits().empty());
    }
}

TEST(Credits, ANegativeOrZeroWholeBalanceInTheFileStaysAsItIs) {
    // What a removal beyond the balance saved is read back as such, without a word.
    for (const double balance : {-20.0, 0.0, 9007199254740992.0, -9007199254740992.0}) {
        // The limit itself is still accepted on both sides, while the test above refuses the next
        // double beyond it.
        testing_support::EconomyRig rig;
        rig.put(rig.doc(kDoc), R"({"kCreditSoftCurrency": )" + mv::json::encode(mv::Value(balance)) + "}");
        EXPECT_EQ(rig.credits()->getCredits("kCreditSoftCurrency"), balance);
        EXPECT_EQ(rig.balanceOnDisk("kCreditSoftCurrency"), balance);
        EXPECT_FALSE(platform::files::exists(rig.doc(kDoc + "-damaged-1"))) << balance;
        EXPECT_TRUE(mvlibrary::MVTableToFile::of(rig.engine)->restorations().empty()) << balance;
    }
}

TEST(Credits, ABalanceRemovedBelowZeroIsReadBackByTheNextLaunch) {
    const testing_support::TempDir documents;
    {
        // 500 - 520 = -20 is saved as it stands, and the next launch must not mistake it for
        // damage.
        testing_support::EconomyRig rig(documents.path());
        EXPECT_EQ(rig.credits()->removeCredits("kCreditSoftCurrency", 520), -20);
    }
    testing_support::EconomyRig rig(documents.path());
    EXPECT_EQ(rig.credits()->getCredits("kCreditSoftCurrency"), -20);
    EXPECT_TRUE(mvlibrary::MVTableToFile::of(rig.engine)->restorations().empty());
}

TEST(Credits, AFailedSaveIsAnsweredAndTheBalanceStaysInMemory) {
    testing_support::EconomyRig rig;
    // Credits are loaded before the folder blocks the way, because the launch itself writes the
    // document that must still hold 1 at the end.
    const auto credits = rig.credits();
    // A folder where the side file must go: the save cannot happen.
    platform::files::makeFolders(rig.doc(kDoc + "-new"));
    EXPECT_FALSE(credits->setCredits("kCreditHardCurrency", 3));
    // addCredits answers the balance, 3 + 1 = 4, even though nothing could be written, so a failed
    // save shows only in lastSaveSucceeded().
    EXPECT_EQ(credits->addCredits("kCreditHardCurrency", 1), 4);
    EXPECT_FALSE(credits->lastSaveSucceeded());
    EXPECT_EQ(rig.balanceOnDisk("kCreditHardCurrency"), 1) << "the old document is untouched";
}

TEST(Credits, WithoutStartingBalancesEveryCreditStartsAtZeroWithAWarning) {
    // This rig brings no starting balances, unlike the one used above.
    testing_support::StoreRig rig;
    const auto credits = MVCredits::of(rig.engine);
    ASSERT_NE(credits, nullptr);
    EXPECT_EQ(credits->getCredits("kCreditSoftCurrency"), 0);
    bool warned = false;
    for (const std::string& line : *rig.printed)
        warned = warned || line == "WARNING : MVCredits : init - MVCreditsConfig not found!";
    EXPECT_TRUE(warned);
}

}  // namespace

namespace {

// Balances, counts and settings are never emptied by their owners: emptied from outside, each comes back
// from its copy rather than starting again.
TEST(EmptiedSaves, ComeBackFromTheirLastGoodCopy) {
    // An empty table may be written as an object or as a list, and both must count as emptied.
    for (const char* empty : {"{}", "[]"}) {
        for (const std::string file : {"MVCreditsFile.json", "MVProductsFile.json", "MVSettingsFile.json"}) {
            SCOPED_TRACE(file + " " + empty);
            const testing_support::TempDir documents;
            {
                testing_support::EconomyRig rig(documents.path());
                const auto products = rig.products();
                for (int i = 0; i < 2; ++i)
                    ASSERT_TRUE(products->buyProduct(products->getProduct("kGemForCoins")));
                const auto settings = mvlibrary::MVSettingsFile::of(rig.engine);
                ASSERT_TRUE(settings->write("firstPlay", false));
                // As with the credits, the copy is the document before the last write. This second
                // write puts firstPlay into it; kLevel may be missing there and is therefore not
                // asked for.
                ASSERT_TRUE(settings->write("kLevel", 7));
            }
            ASSERT_TRUE(platform::files::write(documents / file, empty).ok());
            testing_support::EconomyRig rig(documents.path());
            const auto products = rig.products();
            // All three owners are read before restorations are counted, so each document has been
            // loaded by then.
            const double coins = rig.credits()->getCredits("kCreditSoftCurrency");
            const double bought = products->getPurchaseCount(products->getProduct("kGemForCoins"));
            const mv::Value firstPlay = mvlibrary::MVSettingsFile::of(rig.engine)->read("firstPlay");
            // 500 less 6 for two purchases. A fresh start would give 500 coins and no purchases
            // instead.
            EXPECT_EQ(coins, 494);
            EXPECT_EQ(bought, 2);
            EXPECT_EQ(firstPlay, mv::Value(false));
            EXPECT_EQ(rig.text(documents / (file + "-damaged-1")), empty);
            // Exactly one restoration: the two documents left alone must load without any.
            ASSERT_EQ(mvlibrary::MVTableToFile::of(rig.engine)->restorations().size(), 1u);
            EXPECT_TRUE(mvlibrary::MVTableToFile::of(rig.engine)->restorations()[0].restored);
        }
    }
}

TEST(EmptiedSaves, ProductsWrittenEmptyBeforeAnyPurchaseStayAsTheyAre) {
    const testing_support::TempDir documents;
    // No copy lies beside this file, and an empty list is a normal state before the first
    // purchase, so it is no sign of damage.
    ASSERT_TRUE(platform::files::write(documents / "MVProductsFile.json", "[]").ok());
    testing_support::EconomyRig rig(documents.path());
    EXPECT_EQ(rig.products()->getPurchaseCount(rig.products()->getProduct("kGemForCoins")), 0);
    EXPECT_TRUE(mvlibrary::MVTableToFile::of(rig.engine)->restorations().empty());
    EXPECT_FALSE(platform::files::exists(documents / "MVProductsFile.json-damaged-1"));
}

}  // namespace
