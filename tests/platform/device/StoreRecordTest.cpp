// The desktop store's account file damaged or put back from outside: a record that decodes without
// what every save writes is damaged like one that does not decode; a loss is told once; identifiers
// never repeat, whatever record a launch starts from; a side file cut off is not left behind.

#include "platform/device/Store.h"
#include "platform/io/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

using platform::Store;
using platform::StoreProduct;

namespace {

const std::vector<StoreProduct> kCatalogue = {{"noads", "No ads", "", 2.99, "$2.99", false},
                                              {"coins", "Coins", "", 0.99, "$0.99", true}};

// One launch over the account file: buys `product` (none when empty), finishes and consumes what
// comes; answers the identifiers of the purchases it saw.
std::vector<std::string> launch(const std::string& file, const std::string& product) {
    Store store(file);
    store.setCatalogue(kCatalogue);
    std::vector<std::string> seen;
    store.init([&](const mv::TablePtr& e) {
        const mv::TablePtr t = e->table("transaction");
        if (t->string("state") == "purchased") seen.push_back(t->string("identifier"));
        store.finishTransaction(t);
    });
    if (!product.empty()) store.purchase({product});
    store.poll();
    store.consumePurchase({"coins"});
    store.poll();
    return seen;
}

TEST(StoreRecord, ARecordWithoutItsFieldsOrWithALaunchNoLaunchGivesIsDamagedAndItsCopyTaken) {
    const char* damaged[] = {
        "{}",
        "[1,2,3]",
        R"({"owned": ["noads"], "bought": {}, "unfinished": [], "charged": {"noads": 1}})",
        R"({"owned": [], "bought": {}, "unfinished": [], "charged": {}, "launch": 1e300})",
        R"({"owned": [], "bought": {}, "unfinished": [], "charged": {}, "launch": -1})",
        R"({"owned": [], "bought": {}, "unfinished": [], "charged": {}, "launch": 2.5})",
        R"({"owned": "noads", "bought": {}, "unfinished": [], "charged": {}, "launch": 3})",
        R"({"owned": [], "bought": {}, "unfinished": [], "charged": {}, "pending": 1, "launch": 3})",
    };
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        testing_support::TempDir dir;
        const std::string file = dir / "store.json";
        launch(file, "noads");
        launch(file, "coins");  // the record with noads is now the last good copy
        ASSERT_TRUE(platform::files::write(file, text).ok());

        Store store(file);
        ASSERT_TRUE(store.recordRestoration());
        EXPECT_TRUE(store.recordRestoration()->restored);
        EXPECT_TRUE(store.owns("noads")) << "taken from the copy, not as nothing bought";
        EXPECT_EQ(store.charged("noads"), 1);
        EXPECT_EQ(platform::files::read(dir / "store.json-damaged-1").value_or("?"), text);
    }
}

TEST(StoreRecord, ARecordLostWithItsCopyIsToldOnceAndStartsAgainOnTheDisk) {
    testing_support::TempDir dir;
    const std::string file = dir / "store.json";
    launch(file, "noads");
    launch(file, "coins");
    ASSERT_TRUE(platform::files::write(file, "{\"own").ok());
    ASSERT_TRUE(platform::files::write(file + "-good", "[]").ok());
    {
        Store store(file);
        ASSERT_TRUE(store.recordRestoration());
        EXPECT_FALSE(store.recordRestoration()->restored);
        store.restorationNoted();
    }
    const Store again(file);
    EXPECT_FALSE(again.recordRestoration()) << "told once";
    EXPECT_FALSE(again.owns("noads"));
}

// A launch that ends before its restoration reached the player (killed at once) leaves it to the next,
// which finds a sound record and still reports what was restored, until it is noted.
TEST(StoreRecord, ARestorationNeverPassedOnIsReportedByTheNextLaunch) {
    for (const bool copyUsable : {true, false}) {
        SCOPED_TRACE(copyUsable ? "restored from its copy" : "lost with its copy");
        testing_support::TempDir dir;
        const std::string file = dir / "store.json";
        launch(file, "noads");
        launch(file, "coins");
        ASSERT_TRUE(platform::files::write(file, "{\"own").ok());
        if (!copyUsable) {
            ASSERT_TRUE(platform::files::write(file + "-good", "[]").ok());
        }
        double copyTime = 0;
        {
            const Store killed(file);
            ASSERT_TRUE(killed.recordRestoration());
            copyTime = killed.recordRestoration()->copyTime;
        }
        {
            Store next(file);
            ASSERT_TRUE(next.recordRestoration());
            EXPECT_EQ(next.recordRestoration()->restored, copyUsable);
            EXPECT_EQ(next.recordRestoration()->copyTime, copyTime);
            EXPECT_EQ(next.owns("noads"), copyUsable);
            next.restorationNoted();
        }
        EXPECT_FALSE(Store(file).recordRestoration()) << "noted, so told no more";
    }
}

TEST(StoreRecord, IdentifiersDoNotRepeatAfterAnOlderRecordIsPutBackOrTheCounterIsAtItsLimit) {
    testing_support::TempDir dir;
    const std::string file = dir / "store.json";
    std::set<std::string> given;
    for (const auto& id : launch(file, "coins"))
        given.insert(id);
    const std::string older = platform::files::read(file).value_or("");
    for (const auto& id : launch(file, "coins"))
        given.insert(id);
    ASSERT_EQ(given.size(), 2u);
    ASSERT_TRUE(platform::files::write(file, older).ok());  // put back by hand
    for (const auto& id : launch(file, "coins"))
        EXPECT_TRUE(given.insert(id).second) << id << " was given before";

    // The highest launch number a record may hold still gives new identifiers.
    ASSERT_TRUE(platform::files::write(file, R"({"owned": [], "bought": {}, "unfinished": [], "charged": {},)"
                                             R"( "launch": 9007199254740000})")
                    .ok());
    const auto first = launch(file, "coins"), second = launch(file, "coins");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(first[0], second[0]);
}

TEST(StoreRecord, ASideFileCutOffAtTheFirstSaveIsRemovedAtTheNextStart) {
    testing_support::TempDir dir;
    const std::string file = dir / "store.json";
    ASSERT_TRUE(platform::files::write(file + "-new", "").ok());
    const Store store(file);
    EXPECT_FALSE(store.recordRestoration()) << "nothing was ever saved";
    EXPECT_FALSE(platform::files::exists(file + "-new"));
}

}  // namespace
