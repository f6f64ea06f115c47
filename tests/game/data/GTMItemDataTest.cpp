// The raw item catalogue from a small, fixed set of tag documents: the records of one vehicle and one
// weapon as a whole, the slot names per type, and what a remote container may and may not change.

#include "game/data/GTMItemData.h"

#include "platform/core/Json.h"
#include "platform/io/Files.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using mvlibrary::MVGTM;
using mvlibrary::MVTagsManager;
using mvlibrary::MVTagsManagerConfig;

// Plays the remote side with a map from table name to JSON text. A name that is not in the map
// gives nullopt, which leaves the shipped default in force. Single values are always empty and
// pushes are dropped, so only whole tables can change the catalogue.
class Container final : public mvlibrary::NativeTagsManager {
public:
    std::map<std::string, std::string> tables;
    bool init(const std::string&) override { return true; }
    std::optional<std::string> getTable(const std::string& key) override {
        const auto it = tables.find(key);
        return it == tables.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    mv::Value getString(const std::string&) override { return {}; }
    mv::Value getNumber(const std::string&) override { return {}; }
    mv::Value getBoolean(const std::string&) override { return {}; }
    void push(const std::string&, const mv::Value&) override {}
};

// Holds what outlives one make(): the folders, the container and the reports. Tests fill
// container->tables first and then call make(true).
struct CatalogueRig {
    testing_support::TempDir resources, documents;
    std::shared_ptr<Container> container = std::make_shared<Container>();
    std::vector<std::string> hits;

    // The folder has to be made first, as an ofstream does not create one and would fail without a
    // word. The stream is a temporary, closed at the end of its statement, so the document is
    // complete on the disk before make() reads it.
    CatalogueRig() {
        std::filesystem::create_directories(resources / "DefaultTagsData");
        std::ofstream(resources / "DefaultTagsData/Items.json") << R"({
            "kVehicleRedUnlockable": {"expLevel": 1},
            "kVehicleRedUpgradable": {"price": [0, 400], "assets": ["kPlayerA1", "kPlayerA2"],
                                      "normalHp": [3, 4], "obstacleHp": [1, 1], "magnetRadius": [20, 25]},
            "kWeaponLaserUnlockable": {"price": 15, "expLevel": 7},
            "kWeaponLaserUpgradable": {"price": [0, 300, 800], "damage": [2, 2, 3],
                                       "shootDelay": [900, 850, 800], "bullet": ["a", "b", "c"]}
        })";
    }
    // Builds the file store, the tag store and the manager anew on each call, so a changed
    // container is seen by the next one. Without remote the store gets a null container and only
    // the defaults count. The reports of all calls add up in hits.
    mv::TablePtr make(bool remote = false) {
        auto files = std::make_shared<mvlibrary::MVTableToFile>(
            platform::Folders(
                platform::FolderOptions{.resourceDir = resources.path(), .documentsDir = documents.path()}),
            [](const std::string&) {});
        MVTagsManagerConfig config;
        config.fileList = {"DefaultTagsData/Items.json"};
        auto gtm =
            std::make_shared<MVGTM>(remote ? container : nullptr, mvlibrary::StoreFlags{.google = true},
                                    config, [](const std::string&) {});
        auto tags = std::make_shared<MVTagsManager>(gtm, config, MVTagsManager::resourceReader(files),
                                                    [this](const std::string& h) { hits.push_back(h); });
        // "kSomethingElse" has a type the catalogue does not know, and neither tables nor a name;
        // it is there to show that such an entry is passed over.
        const auto index = mv::record(
            {{"kVehicleRed", "vehicle"}, {"kWeaponLaser", "weapon"}, {"kSomethingElse", "booster"}});
        const auto names = mv::record(
            {{"kVehicleRed", mv::list({"Red", "Chopper"})}, {"kWeaponLaser", mv::list({"Piercing Laser"})}});
        return game::GTMItemData(tags, index, names).make();
    }
};

std::string canonical(const mv::Value& v) {
    return mv::json::encode(v);
}
// Sends the expected text through the same encoder as the actual value, so the white space of the
// literal does not matter. The literal must be valid JSON, because the decoded result is used
// without a check.
std::string canonical(const char* json) {
    return mv::json::encode(*mv::json::decode(json));
}

// The vehicle has no unlock price, which becomes an empty price record rather than a missing one.
// The weapon's 15 becomes a record in hard currency, while upgrade prices are in soft currency for
// both. Having no assets of its own, the weapon gets its key repeated once per price, three times
// here.
TEST(RawCatalogue, TheRecordsOfAVehicleAndAWeapon) {
    CatalogueRig rig;
    const mv::TablePtr raw = rig.make();
    EXPECT_EQ(canonical(raw->get("kVehicleRed")), canonical(R"({
        "type": "vehicle", "pretty": "Red Chopper",
        "equippable": {"slot": "equipped_vehicle"},
        "unlockable": {"expLevel": 1, "price": {}, "slot": "unlocked_vehicles"},
        "upgradable": {"price": [{"kCreditSoftCurrency": 0}, {"kCreditSoftCurrency": 400}],
                       "assets": ["kPlayerA1", "kPlayerA2"], "normalHp": [3, 4], "obstacleHp": [1, 1],
                       "magnetRadius": [20, 25]},
        "viewable": {"slot": "notviewed_vehicles"}})"));
    // Weapons are priced in gems and drawn by their own key at every level.
    EXPECT_EQ(canonical(raw->get("kWeaponLaser")), canonical(R"({
        "type": "weapon", "pretty": "Piercing Laser",
        "equippable": {"slot": "equipped_weapon"},
        "unlockable": {"expLevel": 7, "price": {"kCreditHardCurrency": 15}, "slot": "unlocked_weapons"},
        "upgradable": {"price": [{"kCreditSoftCurrency": 0}, {"kCreditSoftCurrency": 300},
                                 {"kCreditSoftCurrency": 800}],
                       "assets": ["kWeaponLaser", "kWeaponLaser", "kWeaponLaser"],
                       "damage": [2, 2, 3], "shootDelay": [900, 850, 800], "bullet": ["a", "b", "c"]},
        "viewable": {"slot": "notviewed_weapons"}})"));
}

// The three slot tables are keyed by type, not by item, and list the types that have an item in
// the catalogue. The "booster" entry therefore leaves no trace in them.
TEST(RawCatalogue, SlotNamesArePerTypeWithItemsAndOtherTypesAreSkipped) {
    CatalogueRig rig;
    const mv::TablePtr raw = rig.make();
    EXPECT_FALSE(raw->has("kSomethingElse"));
    EXPECT_EQ(canonical(raw->get("equipSaveDBKeys")),
              canonical(R"({"vehicle": "equipped_vehicle", "weapon": "equipped_weapon"})"));
    EXPECT_EQ(canonical(raw->get("unlockSaveDBKeys")),
              canonical(R"({"vehicle": "unlocked_vehicles", "weapon": "unlocked_weapons"})"));
    EXPECT_EQ(canonical(raw->get("notViewedSaveDBKeys")),
              canonical(R"({"vehicle": "notviewed_vehicles", "weapon": "notviewed_weapons"})"));
}

// Price and level are judged one by one: a bad level falls back to 7 while the remote price of 20
// still counts, and a bad price falls back to 15 while level 3 counts. The reports differ too: a
// price of the wrong type or a missing level gives one hit, but a level that is a number and yet
// unusable, such as 2.5 or 0, is replaced without any.
TEST(RawCatalogue, RemoteValuesOfTheRightFormReplaceTheDefaultsAndOthersDoNot) {
    struct Case {
        const char* remote;
        double expLevel;
        mv::Value price;
        std::size_t hits;
    } cases[] = {
        {R"({"price": 20, "expLevel": 3})", 3, 20, 0},
        {R"({"price": "cheap", "expLevel": 3})", 3, 15, 1},  // a text for the price: the default
        {R"({"price": 20, "expLevel": 2.5})", 7, 20, 0},     // no level to file it under
        {R"({"price": 20, "expLevel": 0})", 7, 20, 0},
        {R"({"price": 20, "expLevel": -3})", 7, 20, 0},
        {R"({"price": 20})", 7, 20, 1},  // a missing level: the default, reported
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remote);
        // A new rig for each case, so hits holds the reports of a single make() and the counts can
        // be compared exactly.
        CatalogueRig rig;
        rig.container->tables["kWeaponLaserUnlockable"] = c.remote;
        const mv::TablePtr unlock = rig.make(true)->table("kWeaponLaser")->table("unlockable");
        EXPECT_EQ(unlock->get("expLevel"), mv::Value(c.expLevel));
        EXPECT_EQ(unlock->table("price")->get("kCreditHardCurrency"), c.price);
        EXPECT_EQ(rig.hits.size(), c.hits);
    }
}

// The key "2" is taken as level 2, so 350 becomes the second entry of the list, in the same form
// as a price list written as an array.
TEST(RawCatalogue, PricesKeyedByTheTextOfTheirLevelBecomeAListOfCreditRecords) {
    CatalogueRig rig;
    rig.container->tables["kWeaponLaserUpgradable"] =
        R"({"price": {"1": 0, "2": 350, "3": 900}, "damage": [2, 2, 3], "shootDelay": [900, 850, 800],
            "bullet": ["a", "b", "c"]})";
    const mv::TablePtr upgrade = rig.make(true)->table("kWeaponLaser")->table("upgradable");
    EXPECT_EQ(
        canonical(upgrade->get("price")),
        canonical(
            R"([{"kCreditSoftCurrency": 0}, {"kCreditSoftCurrency": 350}, {"kCreditSoftCurrency": 900}])"));
    // The remote table has no assets; their number follows from the three keyed prices, so those
    // must have been counted as a list.
    EXPECT_EQ(upgrade->table("assets")->length(), 3u);
}

TEST(RawCatalogue, TheCatalogueIsAPlainCopyThatOutlivesItsViews) {
    CatalogueRig rig;
    rig.container->tables["kVehicleRedUpgradable"] =
        R"({"price": [0, 500], "assets": ["kPlayerA1", "kPlayerA2"], "normalHp": [5, 6], "obstacleHp": [1, 1],
            "magnetRadius": [20, 25]})";
    // The managers and the file store built inside make() are local to it, so the records are used
    // after their makers have gone out of scope. The health of 5 below comes from the container;
    // the default document says 3.
    const mv::TablePtr raw = rig.make(true);
    const mv::TablePtr upgrade = raw->table("kVehicleRed")->table("upgradable");
    EXPECT_EQ(upgrade->table("normalHp")->get(1), mv::Value(5));
    upgrade->table("normalHp")->set(1, 99);  // a plain record: writable, and nothing else changes
    // A second catalogue from the same container still says 5, so the 99 was written to the first
    // copy alone and did not reach the source.
    EXPECT_EQ(rig.make(true)->table("kVehicleRed")->table("upgradable")->table("normalHp")->get(1),
              mv::Value(5));
}

}  // namespace
