// The tag manager as the program loads it: the wrapper over the platform's native module (absent on
// a desktop run without a service host, a recording stand-in here), its container chosen by the
// global store record, the defaults read from the resource folder, and the error hits sent through
// the analytics facade.

#include "mvlibrary/services/MVTagsManager.h"
#include "mvlibrary/services/ServicesRig.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

using mvlibrary::MVGTM;
using mvlibrary::MVTagsManager;
using testing_support::ServicesRig;

// Adds two default documents, the tag configuration and, on request, a fake native module to the
// services rig. The fake's getTable handler captures this object, so a rig must stay where it was
// built for as long as its engine is used.
struct TagsRig : ServicesRig {
    std::shared_ptr<platform::FakeNativeModule> native;
    // Counts the calls that reach the native getTable, which tells a cached view from one fetched
    // again.
    int tableReads = 0;

    explicit TagsRig(bool withNative) {
        std::filesystem::create_directories(resources / "Tuning");
        std::ofstream(resources / "Tuning/One.json")
            << R"({"stats": {"hp": 3, "name": "red"}, "title": "Hi"})";
        std::ofstream(resources / "Tuning/Two.json") << R"({"stats": {"name": "blue"}})";
        engine.modules().define("MVConfig.MVTagsManagerConfig", [](platform::Engine&) {
            return mv::Value(mv::record({{"googleId", "GTM-AAAAAA"},
                                         {"appleId", "GTM-BBBBBB"},
                                         {"amazonId", "GTM-CCCCCC"},
                                         {"fileList", mv::list({"Tuning/One.json", "Tuning/Two.json"})}}));
        });
        if (!withNative) return;
        native = engine.nativeModules().installFake("MVNTagsManager");
        // A true answer makes the container count as loaded. A test that needs the opposite has to
        // replace it before the first call to tags().
        native->answer("init", true);
        native->behave("getTable", [this](mv::Args a) -> mv::Value {
            ++tableReads;
            // Here hp is a text although its default is the number 3, so reading it fails the type
            // test, while name passes and reads "green". Other keys answer nil.
            return mv::arg(a, 0) == mv::Value("stats") ? mv::Value(R"({"hp": "many", "name": "green"})")
                                                       : mv::Value();
        });
    }
    std::shared_ptr<MVTagsManager> tags() { return MVTagsManager::of(engine); }
    // Counts whole lines that match exactly, so a message printed twice shows as 2.
    std::size_t said(const std::string& line) const {
        return static_cast<std::size_t>(std::count(printed->begin(), printed->end(), line));
    }
};

TEST(TagsManagerModule, WithoutTheNativeModuleItSaysSoOnceAndAnswersTheConfiguredDefaults) {
    TagsRig rig(false);
    const auto tags = rig.tags();
    ASSERT_NE(tags, nullptr);
    EXPECT_EQ(tags->getTable("stats")->get("name"), mv::Value("blue"));  // the later document wins
    EXPECT_EQ(tags->getTable("stats")->get("hp"), mv::Value(3));
    EXPECT_EQ(tags->getString("title"), "Hi");
    EXPECT_EQ(rig.tags(), tags);  // one per launch
    EXPECT_FALSE(MVGTM::of(rig.engine)->hasLoaded());
    EXPECT_EQ(rig.said("Vexa Enterprise: MVNTagsManager missing."), 1u);
    // The tracker is installed here, so a zero means that falling back to the defaults for want of
    // a native module is not reported as an error.
    EXPECT_EQ(rig.tracker->count("sendErrorHit"), 0u);
}

TEST(TagsManagerModule, TheNativeContainerOfTheStoreIsReadTypeTestedAndCachedWhileHeld) {
    TagsRig rig(true);
    // Replaces the record of the base rig, in which only google is on. It has to come before
    // tags(), since init has already been asked with the chosen id when that call returns.
    rig.engine.globals().set("MVStore", mv::record({{"google", false}, {"apple", true}, {"amazon", true}}));
    const auto tags = rig.tags();
    ASSERT_EQ(rig.native->count("init"), 1u);
    EXPECT_EQ(rig.native->calls("init")[0].args.at(0), mv::Value("GTM-BBBBBB"));  // apple before amazon
    EXPECT_TRUE(MVGTM::of(rig.engine)->hasLoaded());

    const mv::TablePtr stats = tags->getTable("stats");
    EXPECT_EQ(stats->get("name"), mv::Value("green"));
    EXPECT_EQ(stats->get("hp"), mv::Value(3));  // a text where the default holds a number
    const auto hits = rig.tracker->calls("sendErrorHit");
    // Of the two reads above only hp had the wrong type; the accepted name adds no hit.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].args.at(0),
              mv::Value("MVTagsManager: Wrong table in GTM table for 'hp'. Expected 'number' got 'string'"));
    (void)tags->getTable("stats");
    // The variable stats still holds the first view, so the second getTable is answered without
    // another native call.
    EXPECT_EQ(rig.tableReads, 1);  // decoded once while a view holds it
    EXPECT_EQ(rig.said("Vexa Enterprise: MVNTagsManager missing."), 0u);
}

TEST(TagsManagerModule, AContainerThatDoesNotLoadIsNeverAsked) {
    TagsRig rig(true);
    // Overrides the true answer given in the rig's constructor, and must do so before tags() asks
    // for it.
    rig.native->answer("init", false);
    EXPECT_EQ(rig.tags()->getTable("stats")->get("name"), mv::Value("blue"));
    EXPECT_EQ(rig.tableReads, 0);
    EXPECT_EQ(rig.native->calls("init")[0].args.at(0), mv::Value("GTM-AAAAAA"));  // google first
}

TEST(TagsManagerModule, PushesReachTheNativeOperationOfTheirType) {
    TagsRig rig(true);
    const auto gtm = MVGTM::of(rig.engine);
    gtm->pushString("a", "x");
    gtm->pushNumber("b", 2);
    gtm->pushBoolean("c", true);
    // A text is not converted to a number: this push is dropped with a warning, which is why
    // pushNumber is counted once below.
    gtm->pushNumber("d", "2");
    EXPECT_EQ(rig.native->count("pushString"), 1u);
    EXPECT_EQ(rig.native->calls("pushNumber").size(), 1u);
    EXPECT_EQ(rig.native->calls("pushNumber")[0].args.at(1), mv::Value(2));
    EXPECT_EQ(rig.native->count("pushBoolean"), 1u);
    EXPECT_EQ(rig.said("MVTagsManager :: Warning :: Argument #2 to pushNumber should be a number"), 1u);
}

TEST(TagsManagerModule, TheDefaultCopyIsTheShippedValueAndCannotChangeIt) {
    TagsRig rig(true);
    const auto tags = rig.tags();
    const mv::Value copy = tags->defaultCopy("stats");
    ASSERT_TRUE(copy.isTable());
    EXPECT_EQ(copy.table()->get("name"), mv::Value("blue"));
    // The change lands in the caller's copy alone; the next defaultCopy still answers "blue" from
    // the later document.
    copy.table()->set("name", "changed");
    EXPECT_EQ(tags->defaultCopy("stats").table()->get("name"), mv::Value("blue"));
    // A key without a default answers nil here, whereas getTable throws for such a key.
    EXPECT_TRUE(tags->defaultCopy("nothing").isNil());
}

}  // namespace
