/*
 * Checks a key and value store that announces its changes through the notification centre and
 * saves to a JSON file. Each test makes a store from a configuration record, writes to it and
 * compares the lines its listeners wrote down, in order. The configuration decides which signals a
 * key posts, whether new keys get a signal and whether nil is announced. What is on disk is read
 * through the module's peekDataFile, apart from the store's memory, so saving and clearing can be
 * told apart.
 */
#include "mvlibrary/store/MVAsyncData.h"

#include "mvlibrary/StoreRig.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using mv::Value;
using mvlibrary::AsyncDataStorePtr;
using mvlibrary::MVAsyncData;
using mvlibrary::NotificationCentre;
using Lines = std::vector<std::string>;

namespace {

// The rig is declared first because members are initialised in this order and both the module and
// the centre are fetched from its engine.
class AsyncData : public ::testing::Test {
protected:
    testing_support::StoreRig rig;
    std::shared_ptr<MVAsyncData> module = MVAsyncData::of(rig.engine);
    std::shared_ptr<NotificationCentre> centre = NotificationCentre::defaultCentre(rig.engine);
    Lines heard;

    // A listener that writes down what it hears as "tag: key=value".
    Value hears(std::string tag) {
        // The listener gets the new value as argument 1 and the key as argument 2. It captures the
        // fixture, so it is only usable within its own test.
        return Value([this, tag](mv::Args a) {
            heard.push_back(tag + ": " + mv::arg(a, 2).toString() + "=" + mv::arg(a, 1).toString());
        });
    }
    // The tag is the name of the signal, so a line such as "x: x=3" shows both the signal that was
    // posted and the key that changed.
    void listen(std::initializer_list<const char*> signals) {
        for (const char* s : signals)
            centre->registerListener(s, hears(s));
    }
    AsyncDataStorePtr store(std::initializer_list<std::pair<Value, Value>> config) {
        return module->newStore(mv::record(config));
    }
};

TEST_F(AsyncData, TheConfigurationIsCopiedAndTidied) {
    // In dataNotifications true stands for the key's own name, a single text becomes a list of
    // one, a list stays as it is and false drops the entry.
    struct Case {
        const char* name;
        std::string given, tidied;
    } cases[] = {
        {"defaults", "{}",
         R"({"filename":"mvasyncdata.json","dataNotifications":[],"notificationsPrefix":[],"shouldNotifyNils":true,"staticFields":false})"},
        {"paths and a prefix name",
         R"({"dataNotifications":{"userInfo":true,"pictures":"kPics","friends":["a","b"],"off":false},"notificationsPrefix":"kFacebookService","filename":"mvfbservice.json"})",
         R"({"dataNotifications":{"userInfo":["userInfo"],"pictures":["kPics"],"friends":["a","b"]},"notificationsPrefix":["kFacebookService"],"filename":"mvfbservice.json","shouldNotifyNils":true,"staticFields":false})"},
        {"wrong kinds take the defaults",
         R"({"dataNotifications":5,"notificationsPrefix":7,"shouldNotifyNils":"no","staticFields":1,"filename":false})",
         R"({"dataNotifications":[],"notificationsPrefix":[],"shouldNotifyNils":true,"staticFields":false,"filename":"mvasyncdata.json"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const mv::TablePtr given = mv::json::decode(c.given)->table();
        const auto s = module->newStore(given);
        // The expected text is decoded and encoded again, so both sides come from the same encoder
        // and the spacing of the literals does not count.
        EXPECT_EQ(mv::json::encode(Value(s->config())), mv::json::encode(*mv::json::decode(c.tidied)));
        given->set("filename", "changed.json");
        EXPECT_NE(s->config()->string("filename"), "changed.json") << "a copy";
    }
}

TEST_F(AsyncData, TheSameValueTwiceNotifiesOnceButTheSameRecordTwiceNotifiesTwice) {
    listen({"coins", "inbox"});
    auto s = store({});
    s->writeLocalData("coins", 5);
    s->writeLocalData("coins", 5);
    // Writing the same number again is silent, but the same table is announced each time, so the
    // three lines are one for coins and two for inbox.
    const Value record(mv::table());
    s->writeLocalData("inbox", record);
    s->writeLocalData("inbox", record);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0], "coins: coins=5");
    EXPECT_EQ(s->getLocalData("inbox"), record) << "the stored record itself";
}

TEST_F(AsyncData, PrefixedNotificationsReachPlainListenersOfThePrefixAndLeavesOfTheirKey) {
    centre->registerListener("kFacebookService", hears("every key"));
    // This listener hangs on one key below the prefix, so it hears userInfo but not pictures,
    // while the plain listener above hears both.
    centre->registerListeners(
        mv::record({{"kFacebookService", mv::record({{"userInfo", hears("userInfo leaf")}})}}));
    auto s = store({{"notificationsPrefix", "kFacebookService"},
                    {"dataNotifications", mv::record({{"userInfo", true}, {"pictures", true}})}});
    s->writeLocalData("userInfo", "Ana");
    s->writeLocalData("pictures", "url");
    EXPECT_EQ(heard,
              (Lines{"every key: userInfo=Ana", "userInfo leaf: userInfo=Ana", "every key: pictures=url"}));
}

TEST_F(AsyncData, WithStaticFieldsAKeyWithoutAPathIsStoredAndSavedButNeverNotified) {
    listen({"extra", "known"});
    auto s = store({{"staticFields", true}, {"dataNotifications", mv::record({{"known", true}})}});
    // With staticFields on, a first write adds no path for its key; the value still reaches both
    // memory and the file.
    EXPECT_TRUE(s->writeLocalDataAndSave("extra", 1));
    s->writeLocalData("known", 2);
    EXPECT_EQ(heard, Lines{"known: known=2"});
    EXPECT_EQ(module->peekDataFile("extra"), Value(1));
    EXPECT_FALSE(s->config()->table("dataNotifications")->has("extra"));
}

TEST_F(AsyncData, WithoutStaticFieldsAFirstWriteAddsThePathAndLaterClearsNotifyIt) {
    listen({"x"});
    auto s = store({});
    s->writeLocalData("x", 3);
    // The configuration started without paths. The nil for x is posted because the first write
    // added one.
    s->clearLocalData();
    EXPECT_EQ(heard, (Lines{"x: x=3", "x: x=nil"}));
    EXPECT_TRUE(s->getLocalData("x").isNil());
}

TEST_F(AsyncData, WithoutNotifyingNilsNeitherAClearNorAWriteOfNothingPosts) {
    listen({"clock"});
    auto s = store({{"shouldNotifyNils", false}, {"dataNotifications", mv::record({{"clock", true}})}});
    // Nothing is stored yet, but clock has a path and would be announced as nil if
    // shouldNotifyNils were on.
    s->clearLocalData();
    s->writeLocalData("clock", 60);
    s->writeLocalData("clock", Value());
    s->clearLocalData();
    EXPECT_EQ(heard, Lines{"clock: clock=60"});
}

TEST_F(AsyncData, RestoringClearsWithNotificationsThenNotifiesEverySavedKey) {
    // The file holds only a and the configuration names only b, so the two phases can be told
    // apart: clearing posts b as nil, then loading posts a.
    rig.put(rig.doc("mvasyncdata.json"), R"({"a":1})");
    listen({"a", "b"});
    auto s = store({{"dataNotifications", mv::record({{"b", true}})}});
    s->restoreLocalData();
    EXPECT_EQ(heard, (Lines{"b: b=nil", "a: a=1"}));
    EXPECT_EQ(s->getLocalData("a"), Value(1));
}

TEST_F(AsyncData, ABrokenFileRestoresAsAnEmptyStoreAndIsKeptAside) {
    // The text breaks off after the colon and cannot be decoded. It is moved to a name ending in
    // "-damaged-1" unchanged, so its content can still be recovered.
    rig.put(rig.doc("mvrealworldclocks.json"), "{\"alarm\":");
    auto s = store({{"filename", "mvrealworldclocks.json"}});
    s->restoreLocalData();
    EXPECT_TRUE(s->getLocalData().table()->get("alarm").isNil());
    EXPECT_EQ(rig.text(rig.doc("mvrealworldclocks.json-damaged-1")), "{\"alarm\":");
}

TEST_F(AsyncData, TheWholeDataIsAReadOnlyViewWhileAKeysRecordIsTheStoredOne) {
    auto s = store({});
    const Value record(mv::record({{"lives", 3}}));
    s->writeLocalData("player", record);
    const Value view = s->getLocalData();
    // Neither this write nor the nested one below throws; they simply have no effect on the stored
    // data.
    view.table()->set("player", "gone");
    view.table()->get("player").table()->set("lives", 0);
    EXPECT_EQ(s->getLocalData("player"), record);
    EXPECT_EQ(record.table()->get("lives"), Value(3))
        << "nested records read through the view are read-only too";
}

TEST_F(AsyncData, SavingHibernatingAndPeekingAtTheFile) {
    listen({"k"});
    // Reads the file and not the memory of a store, so it works before any store exists.
    EXPECT_EQ(module->peekDataFile().table()->count(), 0u) << "no file: an empty map";
    auto s = store({});
    EXPECT_TRUE(s->writeLocalDataAndSave("k", "v"));
    EXPECT_TRUE(s->hibernateData());
    // Saving posts nothing by itself; the nil comes from the clearing that follows it.
    EXPECT_EQ(heard, (Lines{"k: k=v", "k: k=nil"}));
    EXPECT_TRUE(s->getLocalData("k").isNil()) << "hibernating clears memory ...";
    EXPECT_EQ(module->peekDataFile("k"), Value("v")) << "... after saving";
    // The memory is already empty here, so this call is about the file, in which the saved k is
    // replaced by an empty map.
    EXPECT_TRUE(s->clearLocalDataAndSave());
    EXPECT_EQ(module->peekDataFile().table()->count(), 0u);
}

TEST_F(AsyncData, AHibernationWhoseSaveFailsKeepsTheDataInMemory) {
    auto s = store({});
    EXPECT_TRUE(s->writeLocalDataAndSave("k", "old"));
    // Kept in memory only: the file still holds "old", so clearing now would lose this value.
    s->writeLocalData("k", "new");
    // Registered after the writes, so anything heard can only come from the hibernation.
    listen({"k"});
    const std::string side = rig.doc(std::string(MVAsyncData::kDefaultFileName) + "-new");
    // A folder under the name of the side file blocks the save, because a file cannot be written
    // there.
    ASSERT_TRUE(platform::files::makeFolders(side).ok());  // the side file cannot be made
    EXPECT_FALSE(s->hibernateData());
    EXPECT_EQ(s->getLocalData("k"), Value("new")) << "what the file does not hold was dropped";
    EXPECT_TRUE(heard.empty()) << "a clear was announced";
    ASSERT_TRUE(std::filesystem::remove(side));
    // With the folder gone the same call succeeds, so the failed attempt left the store usable and
    // its data complete.
    EXPECT_TRUE(s->hibernateData());
    EXPECT_EQ(module->peekDataFile("k"), Value("new"));
    EXPECT_TRUE(s->getLocalData("k").isNil());
}

TEST_F(AsyncData, AListenerThatWritesToTheSameStoreIsServedAtOnce) {
    auto s = store({});
    // Writes to the store while the store is still announcing score. The inner write is stored and
    // announced before the outer call returns.
    centre->registerListener("score", Value([&](mv::Args a) { s->writeLocalData("best", mv::arg(a, 1)); }));
    listen({"best"});
    s->writeLocalData("score", 42);
    EXPECT_EQ(heard, Lines{"best: best=42"});
    EXPECT_EQ(s->getLocalData("best"), Value(42));
}

}  // namespace
