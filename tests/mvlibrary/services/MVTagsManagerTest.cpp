/*
 * Exercises the tag manager against an in-memory native module and default documents written to a
 * temporary folder. A Rig builds the native wrapper and the manager over it; each typed read then
 * takes the remote value if its type fits the default, and the default otherwise. The container is
 * initialised while the manager is built, but the documents are read only at the first lookup, so
 * tests may still replace them in between. Messages, error hits and write warnings are collected
 * in the Rig, where their exact number and wording can be compared.
 */
#include "mvlibrary/services/MVTagsManager.h"

#include "mvlibrary/core/MVTableProxy.h"
#include "platform/core/Json.h"
#include "platform/io/Files.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using mv::Value;
using mvlibrary::MVGTM;
using mvlibrary::MVTagsManager;
using mvlibrary::MVTagsManagerConfig;
using mvlibrary::StoreFlags;

// A native module over a container of JSON texts, recording what it was asked.
class FakeNative final : public mvlibrary::NativeTagsManager {
public:
    // Has to be set before a manager is built over this module, because init is asked during that
    // step.
    bool answerInit = true;
    std::vector<std::string> inits;
    // JSON texts by key, handed out undecoded. A key that is not here answers nullopt, which
    // stands for a table the container does not have.
    std::map<std::string, std::string> tables;
    std::map<std::string, Value> values;
    // Goes up for unknown keys too, so zero proves that the container was not asked at all.
    int tableCalls = 0;
    std::vector<std::pair<std::string, Value>> pushed;

    bool init(const std::string& id) override {
        inits.push_back(id);
        return answerInit;
    }
    std::optional<std::string> getTable(const std::string& key) override {
        ++tableCalls;
        auto it = tables.find(key);
        if (it == tables.end()) return std::nullopt;
        return it->second;
    }
    // Indexing the map adds a nil value for an unknown key, so a missing single value reads as nil
    // and does not throw.
    Value getString(const std::string& key) override { return values[key]; }
    Value getNumber(const std::string& key) override { return values[key]; }
    Value getBoolean(const std::string& key) override { return values[key]; }
    void push(const std::string& key, const Value& value) override { pushed.emplace_back(key, value); }
};

// Default documents in a resource folder of their own, read through the JSON file store.
struct Rig {
    testing_support::TempDir resources, documents;
    std::vector<std::string> printed, hits, warnings;
    // Shared with the manager, so a test can change the remote values after the manager exists and
    // look afterwards at what was asked.
    std::shared_ptr<FakeNative> native = std::make_shared<FakeNative>();
    MVTagsManagerConfig config;

    // Missing.json is listed but never written, so the lookups in these tests also cover an absent
    // document, which is passed over without a printed line.
    Rig() {
        config.fileList = {"DefaultTagsData/A.json", "DefaultTagsData/B.json",
                           "DefaultTagsData/Missing.json"};
        document("A.json", R"({"stats": {"hp": 3, "name": "red", "price": [1, 2, 3], "flag": false,
                                          "nested": {"x": 1, "y": 2}},
                                "title": "Hello", "speed": 2.5, "on": true})");
        // B.json comes later in fileList, so its name replaces "red" with "blue" while hp and the
        // other members of A.json stay.
        document("B.json", R"({"stats": {"name": "blue", "extra": 9}})");
    }
    // Writing a name again replaces the whole document. The stream is a temporary and closes at
    // the end of its statement, so the text is on disk when this returns.
    void document(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(resources / "DefaultTagsData");
        std::ofstream(resources / ("DefaultTagsData/" + name)) << text;
    }
    // Builds the file store, the native wrapper and the manager in that order. The store flags and
    // the init answer are used up in this call; remote values are looked up at each later read.
    // Without the native module the wrapper gets a null pointer.
    std::shared_ptr<MVTagsManager> manager(bool withNative = true, StoreFlags store = {.google = true}) {
        auto files = std::make_shared<mvlibrary::MVTableToFile>(
            platform::Folders(
                platform::FolderOptions{.resourceDir = resources.path(), .documentsDir = documents.path()}),
            [this](const std::string& d) { printed.push_back(d); });
        auto gtm = std::make_shared<MVGTM>(withNative ? native : nullptr, store, config,
                                           [this](const std::string& l) { printed.push_back(l); });
        // Type mismatches go to hits and refused writes to warnings. These callbacks capture the
        // Rig, so it must outlive the managers it makes.
        return std::make_shared<MVTagsManager>(
            gtm, config, MVTagsManager::resourceReader(files),
            [this](const std::string& h) { hits.push_back(h); },
            [this](const std::string& w) { warnings.push_back(w); });
    }
};

// Walks a view through the proxy's pairs and joins the entries as "key=value;", which shows the
// order of iteration as well as the values.
std::string keysOf(const mv::TablePtr& view) {
    std::string out;
    mvlibrary::proxy::pairs(
        *view, [&](const Value& k, const Value& v) { out += k.toString() + "=" + v.toString() + ";"; });
    return out;
}

TEST(TagsManager, WithoutANativeModuleEveryViewIsTheMergedDefaultAndSaysSoOnce) {
    Rig rig;
    auto tags = rig.manager(false);
    auto stats = tags->getTable("stats");
    EXPECT_EQ(stats->get("hp").number(), 3);
    EXPECT_EQ(stats->get("name").string(), "blue");  // the later document wins
    EXPECT_EQ(stats->get("extra").number(), 9);      // members of both documents are merged
    EXPECT_EQ(stats->get("nested").table()->get("y").number(), 2);
    EXPECT_EQ(tags->getString("title"), "Hello");
    EXPECT_EQ(tags->getNumber("speed"), 2.5);
    EXPECT_TRUE(tags->getBoolean("on"));
    EXPECT_EQ(rig.printed, std::vector<std::string>{"Vexa Enterprise: MVNTagsManager missing."});
    EXPECT_TRUE(rig.hits.empty());
}

TEST(TagsManager, TheContainerIsChosenByTheStoreFlagsInTheOrderGoogleAppleAmazon) {
    struct Case {
        StoreFlags store;
        std::vector<std::string> inits;
    } cases[] = {
        {{.google = true, .apple = true, .amazon = true}, {"GTM-J9Q2RV"}},
        {{.apple = true, .amazon = true}, {"GTM-K3ZP7Y"}},
        {{.amazon = true}, {"GTM-8XHM4Z"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        Rig rig;
        auto tags = rig.manager(true, c.store);
        // With no store flag set init is not called at all, and since the module itself is present
        // nothing is printed about it.
        EXPECT_EQ(rig.native->inits, c.inits);
        EXPECT_TRUE(rig.printed.empty());
    }
}

TEST(TagsManager, AContainerThatDidNotLoadGivesTheDefaultsWithoutAskingIt) {
    Rig rig;
    rig.native->answerInit = false;
    // This value would pass the type test, so reading 3 below shows that the failed init alone
    // keeps it out.
    rig.native->tables["stats"] = R"({"hp": 50})";
    auto tags = rig.manager();
    EXPECT_EQ(tags->getTable("stats")->get("hp").number(), 3);
    EXPECT_EQ(rig.native->tableCalls, 0);
    EXPECT_TRUE(rig.hits.empty());
}

TEST(TagsManager, EveryReadOfAViewTestsTheRemoteTypeAgainstTheDefault) {
    Rig rig;
    rig.native->tables["stats"] =
        R"({"hp": "lots", "price": [5], "flag": "anything", "nested": {"x": 7}, "remoteOnly": 4})";
    // The manager is a temporary and nothing here holds it after this line, yet the view goes on
    // reading and reporting mismatches.
    auto stats = rig.manager()->getTable("stats");
    // A text for a number: the default, one hit per read.
    EXPECT_EQ(stats->get("hp").number(), 3);
    EXPECT_EQ(stats->get("hp").number(), 3);
    // A missing remote key: the default, with "nil" as the type found.
    EXPECT_EQ(stats->get("name").string(), "blue");
    EXPECT_EQ(rig.hits,
              (std::vector<std::string>{
                  "MVTagsManager: Wrong table in GTM table for 'hp'. Expected 'number' got 'string'",
                  "MVTagsManager: Wrong table in GTM table for 'hp'. Expected 'number' got 'string'",
                  "MVTagsManager: Wrong table in GTM table for 'name'. Expected 'string' got 'nil'",
              }));
    rig.hits.clear();
    EXPECT_EQ(stats->get("flag").string(), "anything");  // a default false takes any remote value
    auto nested = stats->get("nested").table();          // a nested table is replaced whole
    EXPECT_EQ(nested->get("x").number(), 7);
    EXPECT_TRUE(nested->get("y").isNil());
    EXPECT_EQ(stats->get("remoteOnly").number(), 4);  // read by name...
    // The default price has three entries and the remote one a single entry; the length of 1 shows
    // that the lists are not merged.
    EXPECT_EQ(stats->get("price").table()->length(), 1u);
    EXPECT_TRUE(rig.hits.empty());
    // ...but never met by iteration, whose keys, order and length are the default's.
    const std::string walked = keysOf(stats);
    EXPECT_EQ(walked.find("remoteOnly"), std::string::npos);
    // A.json writes hp first, but the walk starts with flag, hp, name and nested. The text stops
    // at the key nested, so how a table is printed is left open, and extra, which only B.json has,
    // comes last.
    EXPECT_EQ(walked.substr(0, 35), "flag=anything;hp=3;name=blue;nested");
    EXPECT_EQ(walked.substr(walked.size() - 9), ";extra=9;");
    // The default stats has named members only, and length counts list entries, so it is 0
    // although the walk above finds several keys.
    EXPECT_EQ(mvlibrary::proxy::len(*stats), 0u);
}

TEST(TagsManager, AListTableHasTheDefaultsLengthAndTestedIndexReads) {
    Rig rig;
    rig.document("A.json", R"({"levels": [10, 20, 30]})");
    rig.document("B.json", R"({})");
    // Against the defaults 10, 20, 30 the remote 11 and 33 are taken, "x" fails the test and gives
    // 20 with one hit, and 44 is never visited because the default has only three entries.
    rig.native->tables["levels"] = R"([11, "x", 33, 44])";
    auto levels = rig.manager()->getTable("levels");
    std::vector<double> seen;
    mvlibrary::proxy::indexPairs(*levels, [&](std::size_t, const Value& v) { seen.push_back(v.number()); });
    EXPECT_EQ(seen, (std::vector<double>{11, 20, 33}));
    EXPECT_EQ(rig.hits.size(), 1u);
}

TEST(TagsManager, WritesToAViewChangeNothingAndWarn) {
    Rig rig;
    auto tags = rig.manager(false);
    auto stats = tags->getTable("stats");
    // One write goes to an existing key and one to a new key. Both are refused without an
    // exception, with one warning each.
    stats->set("hp", 99);
    stats->set("new", 1);
    EXPECT_EQ(stats->get("hp").number(), 3);
    EXPECT_TRUE(stats->get("new").isNil());
    EXPECT_EQ(tags->getTable("stats")->get("hp").number(), 3);
    EXPECT_EQ(rig.warnings.size(), 2u);
}

TEST(TagsManager, ARemoteTableIsDecodedOnceWhileACallerHoldsIt) {
    Rig rig;
    rig.native->tables["stats"] = R"({"hp": 8})";
    auto tags = rig.manager();
    {
        auto first = tags->getTable("stats");
        auto second = tags->getTable("stats");
        EXPECT_EQ(second->get("hp").number(), 8);
        EXPECT_EQ(rig.native->tableCalls, 1);
    }
    // Both views were released with the block above, so this call has to fetch and decode the text
    // again.
    tags->getTable("stats");  // nothing held it: asked again
    EXPECT_EQ(rig.native->tableCalls, 2);
}

TEST(TagsManager, DefaultsAreReadOnceAtTheFirstLookup) {
    Rig rig;
    auto tags = rig.manager(false);
    EXPECT_EQ(tags->getString("title"), "Hello");
    // This comes after the first lookup, so the changed document must have no effect on this
    // manager.
    rig.document("A.json", R"({"title": "Changed"})");
    EXPECT_EQ(tags->getString("title"), "Hello");
}

TEST(TagsManager, AKeyWithoutADefaultOrOfAnotherTypeStops) {
    Rig rig;
    auto tags = rig.manager(false);
    // The call has to throw; FAIL ends the test if it returns instead of raising the error.
    try {
        tags->getTable("nothing");
        FAIL();
    } catch (const mv::Error& e) {
        EXPECT_STREQ(e.what(), "Default value with wrong type. Expected 'table', got 'nil'");
    }
    try {
        // The title exists but is a text, so the message names the type that was found, where a
        // missing key is named 'nil'.
        tags->getNumber("title");
        FAIL();
    } catch (const mv::Error& e) {
        EXPECT_STREQ(e.what(), "Default value with wrong type. Expected 'number', got 'string'");
    }
}

TEST(TagsManager, ADocumentThatIsNotJsonIsSkippedAndReported) {
    Rig rig;
    // Replaced before the first lookup. The name "blue" came from this document, so reading "red"
    // shows that A.json still counts when its neighbour cannot be decoded.
    rig.document("B.json", "{ not json");
    auto tags = rig.manager(false);
    EXPECT_EQ(tags->getTable("stats")->get("name").string(), "red");
    bool reported = false;
    // The list also holds the line about the missing native module, so each entry is searched for
    // the file name instead of comparing the whole list.
    for (const auto& p : rig.printed)
        reported |= p.find("B.json") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST(TagsManager, SingleValuesOfALoadedContainerAreTypeTestedLikeTableReads) {
    Rig rig;
    auto tags = rig.manager();
    // Set after the manager was built, which works because single values are fetched at each read.
    // The number 1 does not pass for a boolean.
    rig.native->values = {{"title", ""}, {"speed", "fast"}, {"on", 1}};
    EXPECT_EQ(tags->getString("title"), "Hello");  // an empty text falls back silently
    EXPECT_EQ(tags->getNumber("speed"), 2.5);
    EXPECT_TRUE(tags->getBoolean("on"));
    EXPECT_EQ(rig.hits,
              (std::vector<std::string>{
                  "MVTagsManager: Wrong table in GTM table for 'speed'. Expected 'number' got 'string'",
                  "MVTagsManager: Wrong table in GTM table for 'on'. Expected 'boolean' got 'number'",
              }));
    rig.native->values = {{"title", "Remote"}, {"speed", 7}, {"on", false}};
    EXPECT_EQ(tags->getString("title"), "Remote");
    EXPECT_EQ(tags->getNumber("speed"), 7);
    // The default is true, so this shows that a remote false is a value of its own and is not
    // mistaken for a missing one.
    EXPECT_FALSE(tags->getBoolean("on"));
}

TEST(TagsManager, PushesPassOnlyValuesOfTheirType) {
    Rig rig;
    // Pushing needs only the wrapper, so no manager or default document takes part here.
    MVGTM gtm(rig.native, {.google = true}, rig.config,
              [&](const std::string& l) { rig.printed.push_back(l); });
    gtm.pushString("a", "x");
    gtm.pushString("a", 1);
    gtm.pushNumber("b", 2);
    gtm.pushNumber("b", "2");
    gtm.pushBoolean("c", true);
    gtm.pushBoolean("c", 0);
    // Three of the six pushes match their type and arrive in order, so index 1 is the number. The
    // 1, "2" and 0 are not converted; each is dropped with a warning.
    ASSERT_EQ(rig.native->pushed.size(), 3u);
    EXPECT_EQ(rig.native->pushed[1].second.number(), 2);
    EXPECT_EQ(rig.printed, (std::vector<std::string>{
                               "MVTagsManager :: Warning :: Argument #2 to pushString should be a string",
                               "MVTagsManager :: Warning :: Argument #2 to pushNumber should be a number",
                               "MVTagsManager :: Warning :: Argument #2 to pushBoolean should be a boolean",
                           }));
}

}  // namespace
