/*
 * Follows a settings document between memory and disk: values are read and written through one
 * shared settings object, and the file is then parsed separately to see what a save left there.
 * The fixture loads that object on the first settings() call, so files, modules and damage laid
 * out before it are what the load finds. Later tests make loading or saving fail, or hold saves
 * back, and check that the old document survives and the new values stay in memory.
 */
#include "mvlibrary/store/MVSettingsFile.h"

#include "mvlibrary/StoreRig.h"
#include "platform/input/Input.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using mvlibrary::MVSettingsFile;

namespace {

const std::string kDoc = "MVSettingsFile.json";

class Settings : public ::testing::Test {
protected:
    testing_support::StoreRig rig;
    // Loaded on first use, so a test can lay out the documents folder first.
    std::shared_ptr<MVSettingsFile> settings() {
        if (!loaded_) loaded_ = MVSettingsFile::of(rig.engine);
        return loaded_;
    }
    // Parses the file itself instead of asking the loaded settings, so it shows only what a save
    // wrote. Without a table on the disk it gives a text, not nil, so an isNil() check cannot pass
    // merely because the document is absent.
    mv::Value saved(const char* key) const {
        const mv::Value doc = rig.onDisk(kDoc);
        return doc.isTable() ? doc.table()->get(key) : mv::Value("<no document>");
    }

private:
    std::shared_ptr<MVSettingsFile> loaded_;
};

TEST_F(Settings, ReadsTheSavedDocumentAtLoadAndIsBothGlobals) {
    rig.put(rig.doc(kDoc), R"({"firstPlay":false,"kMVBgmEnabled":true})");
    ASSERT_NE(settings(), nullptr);
    EXPECT_EQ(settings()->read("firstPlay", true), mv::Value(false)) << "false is a value, not a miss";
    EXPECT_EQ(settings()->read("kMVBgmEnabled"), mv::Value(true));
    EXPECT_EQ(rig.engine.globals().get("MVSettingsFile").as<MVSettingsFile>(), settings());
}

TEST_F(Settings, AMissingKeyGivesTheDefaultThenTheConfigurationValueThenNothing) {
    // Defined before the first settings() call, so the configuration is there whenever the
    // settings look for it.
    rig.engine.modules().define("MVConfig.MVSettingsConfig", [](platform::Engine&) {
        return mv::Value(mv::record({{"kMVSfxEnabled", false}, {"level", 3}}));
    });
    struct Case {
        const char* key;
        mv::Value fallback, expected;
    } cases[] = {
        {"level", 7, 7},                        // a given default wins over the configuration
        {"level", mv::Value(), 3},              // no default: the configuration's value
        {"kMVSfxEnabled", mv::Value(), false},  // the configuration's false
        {"unknown", mv::Value(), mv::Value()},  // nothing anywhere
    };
    for (const Case& c : cases) {
        EXPECT_EQ(settings()->read(c.key, c.fallback), c.expected) << c.key;
    }
    EXPECT_FALSE(settings()->get()->has("level")) << "defaults are returned, never stored";
}

TEST_F(Settings, RecordsAreSharedSoAChangedRecordWrittenBackIsSaved) {
    const mv::Value fresh = mv::Value(mv::table());
    const mv::Value got = settings()->read("kDailyReward", fresh);
    EXPECT_EQ(got, fresh) << "the very default record";
    // got and fresh are the same table, so this changes the default record too. Nothing reaches
    // the settings until write() is called with it.
    got.table()->set("day", 2);
    EXPECT_FALSE(settings()->get()->has("kDailyReward"));
    ASSERT_TRUE(settings()->write("kDailyReward", got));

    const mv::Value stored = settings()->read("kDailyReward");
    EXPECT_EQ(stored, got) << "the stored record itself, not a copy";
    EXPECT_EQ(settings()->get()->get("kDailyReward"), got);
    stored.table()->set("day", 3);    // changed in place ...
    EXPECT_TRUE(settings()->save());  // ... and saved whole
    EXPECT_EQ(saved("kDailyReward").table()->number("day"), 3);
}

TEST_F(Settings, AWriteWithoutSaveWaitsForSuspendOrExit) {
    for (const char* event : {"applicationSuspend", "applicationExit"}) {
        SCOPED_TRACE(event);
        // The length of the event name gives each round its own value, 18 for suspend and 15 for
        // exit. In the second round the file still holds 18, so the check that 15 is not yet there
        // has something to tell apart.
        const double value = std::string(event).size();
        settings()->write("kDefaultSaveLevelManager", value, true);
        EXPECT_NE(saved("kDefaultSaveLevelManager"), mv::Value(value)) << "in memory only";
        rig.engine.input().system(event);
        EXPECT_EQ(saved("kDefaultSaveLevelManager"), mv::Value(value));
    }
    // The events above have already created the document, so nil below means that the key is
    // absent from a real file.
    settings()->write("kLoggedInstall", true, true);
    rig.engine.input().system("applicationResume");
    EXPECT_TRUE(saved("kLoggedInstall").isNil()) << "other system events do not save";
}

TEST_F(Settings, WritingNoValueRemovesTheKeyFromTheFile) {
    settings()->write("kMVRegistered", true);
    EXPECT_EQ(saved("kMVRegistered"), mv::Value(true));
    settings()->write("kMVRegistered", mv::Value());
    EXPECT_TRUE(saved("kMVRegistered").isNil());
    EXPECT_FALSE(settings()->get()->has("kMVRegistered"));
}

TEST_F(Settings, TheFirstLaunchReadsDefaultsAndTheFirstWriteCreatesTheFile) {
    EXPECT_EQ(settings()->read("firstPlay", true), mv::Value(true));
    EXPECT_FALSE(platform::files::exists(rig.doc(kDoc)));
    settings()->write("firstPlay", false);
    EXPECT_EQ(saved("firstPlay"), mv::Value(false));
    // A document that does not exist yet is an ordinary first launch and is not reported, unlike a
    // damaged one.
    EXPECT_TRUE(rig.hits().empty());
}

TEST_F(Settings, ADamagedDocumentStartsEmptyAndSurvivesBesideTheNewOne) {
    const std::string damaged = R"({"kHighScoresSettingsKey":{"classic":[900,)";
    rig.put(rig.doc(kDoc), damaged);
    EXPECT_TRUE(settings()->get()->empty());
    // A damaged document gives two reports; the second tells what became of the old file.
    EXPECT_EQ(rig.hits().size(), 2u);
    settings()->write("firstPlay", false);
    EXPECT_EQ(saved("firstPlay"), mv::Value(false));
    EXPECT_EQ(rig.text(rig.doc(kDoc + "-damaged-1")), damaged);
}

TEST(SettingsDocument, ValidJsonThatIsNoObjectOrEmptyIsKeptAsideLikeAnyDamagedDocument) {
    // Never written empty: its first save holds the data version. (An empty record is written as [].)
    for (const char* text : {"42", "\"str\"", "true", "[1,2]", "null", "{}", "[]"}) {
        SCOPED_TRACE(text);
        testing_support::StoreRig rig;
        // A new rig for each text means that each kept copy is the first in its folder and so ends
        // in "-damaged-1".
        rig.put(rig.doc(kDoc), text);
        const auto settings = MVSettingsFile::of(rig.engine);
        ASSERT_NE(settings, nullptr);
        EXPECT_TRUE(settings->get()->empty());
        ASSERT_TRUE(settings->write("firstPlay", false));
        EXPECT_EQ(rig.onDisk(kDoc).table()->get("firstPlay"), mv::Value(false));
        EXPECT_EQ(rig.text(rig.doc(kDoc + "-damaged-1")), text) << "the old document survives";
        ASSERT_EQ(rig.hits().size(), 2u);
        EXPECT_EQ(rig.hits()[1],
                  "MVTableToFile: Kept the unusable file '" + kDoc + "' as '" + kDoc + "-damaged-1'.");
    }
}

// A documents folder so deep that the settings document's path is 4088 characters long: its side
// file's path is within the system's limit on paths, the path of a kept copy is not. So the damaged
// document cannot be moved aside, whoever runs the test.
std::string documentsWithNoRoomForACopy(const std::string& base) {
    // The document's name has 19 characters and the slash before it is one more, so the folder's
    // path must be 4088 - 19 - 1 = 4068 long. Adding "-new" then gives 4092 and adding
    // "-damaged-1" gives 4098, on either side of Linux's 4096, which counts the closing null.
    const std::size_t wanted = 4088 - kDoc.size() - 1;
    std::string documents = base;
    while (documents.size() < wanted) {
        const std::size_t left = wanted - documents.size();
        // Each step adds a slash and a name, and names stay below the usual limit of 255. With 251
        // left it adds 201 and leaves 50, which the next step fills exactly with a slash and 49
        // letters; cutting at 250 keeps the last piece from becoming a bare slash.
        documents += "/" + std::string(left > 250 ? 200 : left - 1, 'p');
    }
    return documents;
}

TEST(SettingsDocument, ADamagedDocumentThatCannotBeKeptAsideIsNeverSavedOver) {
    testing_support::TempDir base;
    const std::string documents = documentsWithNoRoomForACopy(base.path());
    ASSERT_TRUE(platform::files::makeFolders(documents).ok());
    testing_support::StoreRig rig(documents);
    const std::string damaged = R"({"kHighScoresSettingsKey":{"classic":[900,)";
    rig.put(rig.doc(kDoc), damaged);

    const auto settings = MVSettingsFile::of(rig.engine);
    EXPECT_TRUE(settings->get()->empty()) << "the program goes on, from an empty record";
    ASSERT_EQ(rig.hits().size(), 2u) << rig.hits().back();
    // rfind with position 0 matches only at the start, so this tests a prefix and leaves the rest
    // of the message open. Code 36 is Linux's ENAMETOOLONG, which shows that the move failed for
    // the intended reason.
    EXPECT_EQ(rig.hits()[1].rfind(
                  "MVTableToFile: Failed to keep the unusable file '" + kDoc + "' aside. Code 36", 0),
              0u)
        << rig.hits()[1];

    EXPECT_FALSE(settings->write("firstPlay", false));
    EXPECT_FALSE(settings->write("kMVBgmEnabled", false));
    // With the two writes this makes three occasions to save, yet the count of reports below rises
    // only from 2 to 3.
    rig.engine.input().system("applicationExit");
    EXPECT_EQ(rig.text(rig.doc(kDoc)), damaged) << "never saved over";
    // The fallback is true and the stored value false, so only the value kept in memory can give
    // this answer.
    EXPECT_EQ(settings->read("firstPlay", true), mv::Value(false)) << "the values live on in memory";
    ASSERT_EQ(rig.hits().size(), 3u) << "the refused saves are told once";
    EXPECT_EQ(rig.hits()[2].rfind("MVTableToFile: Not saving '" + kDoc + "'", 0), 0u) << rig.hits()[2];
}

TEST_F(Settings, AFailedSaveIsToldAndTheValueIsWrittenByTheNextSave) {
    settings()->write("coins", 10);
    // A folder standing at the side file's path makes opening that file for writing fail, even for
    // a user whom permissions would not stop.
    ASSERT_TRUE(platform::files::makeFolders(rig.doc(kDoc + "-new")).ok());  // the side file cannot be made
    EXPECT_FALSE(settings()->write("coins", 20));
    EXPECT_EQ(saved("coins"), mv::Value(10)) << "the previous document stays";
    EXPECT_EQ(settings()->read("coins"), mv::Value(20)) << "the value stays in memory";
    ASSERT_TRUE(std::filesystem::remove(rig.doc(kDoc + "-new")));
    // No new write is needed: save() puts out the whole record, which has held 20 since the failed
    // attempt.
    EXPECT_TRUE(settings()->save());
    EXPECT_EQ(saved("coins"), mv::Value(20));
}

}  // namespace

namespace {

TEST_F(Settings, HeldSavesKeepWritesInMemoryUntilReleased) {
    ASSERT_TRUE(settings()->write("coins", 1));
    settings()->holdSaves(true);
    // While saves are held the two answers differ on purpose: write() gives true because the value
    // was taken into memory, save() gives false because nothing reached the file.
    EXPECT_TRUE(settings()->write("coins", 2)) << "the value is kept for the holder's own write";
    EXPECT_FALSE(settings()->save()) << "a held save writes nothing and says so";
    EXPECT_EQ(saved("coins"), mv::Value(1));
    EXPECT_EQ(settings()->read("coins"), mv::Value(2));
    settings()->holdSaves(false);
    // This write names only level, but a save puts out the whole record, so the held value of
    // coins reaches the disk with it.
    ASSERT_TRUE(settings()->write("level", 4));
    EXPECT_EQ(saved("coins"), mv::Value(2));
    EXPECT_EQ(saved("level"), mv::Value(4));
}

}  // namespace
