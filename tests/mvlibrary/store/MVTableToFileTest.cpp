/*
 * Checks how single documents are saved, loaded and rescued when files are damaged, unreadable or
 * cut off, and that a settings store on top survives being killed. A save goes to a side file, is
 * flushed and then renamed over the document; a read falls back from the document to the side file
 * and then to a default. Most tests share a fixture with a rig and its store, and judge by three
 * things: the returned value, the files on the disk and the reported lines. Tests that need lower
 * rights, a file size limit or a sudden death fork a child and learn the outcome from its exit
 * status.
 */
#include "mvlibrary/store/MVTableToFile.h"

#include "mvlibrary/StoreRig.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "platform/core/Json.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using mvlibrary::DefaultFile;
using mvlibrary::MVTableToFile;
using platform::Folder;
using Lines = std::vector<std::string>;

namespace {

// Tables are compared both ways round, so the answer does not depend on the comparison being
// symmetric. If either side is not a table, plain equality decides, and a table never passes for a
// missing value by accident.
bool equal(const mv::Value& a, const mv::Value& b) {
    if (!a.isTable() || !b.isTable()) return a == b;
    return mvlibrary::table::compare(a.table(), b.table()) && mvlibrary::table::compare(b.table(), a.table());
}

// Members are initialised in the order they are declared, so rig must stay above store, which is
// taken from its engine. The sample mixes whole and fractional numbers, text, a boolean, a list
// and a nested record, so a round trip covers each of these.
class TableToFile : public ::testing::Test {
protected:
    testing_support::StoreRig rig;
    std::shared_ptr<MVTableToFile> store = MVTableToFile::of(rig.engine);
    mv::Value sample = mv::Value(mv::record({{"coins", 120},
                                             {"name", "Kestrel"},
                                             {"owned", mv::list({"kVehicleRed", "kWeaponLaser"})},
                                             {"flags", mv::record({{"muted", false}, {"level", 2.5}})}}));
};

TEST_F(TableToFile, IsTheGlobalAndAMissingDocumentWithoutDefaultIsFalseAndNotReported) {
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(rig.engine.globals().get("MVTableToFile").as<MVTableToFile>(), store);
    // A missing document without a default is an ordinary first launch: it gives false and reports
    // nothing. A default that was asked for but cannot be used gives nil instead, as later tests
    // show.
    EXPECT_EQ(store->read("absent.json"), mv::Value(false));
    EXPECT_TRUE(rig.hits().empty());
}

TEST_F(TableToFile, AWrittenRecordReadsBackEqualAndNoSideFileRemains) {
    ASSERT_TRUE(store->write(sample, "doc.json"));
    EXPECT_TRUE(equal(store->read("doc.json"), sample));
    EXPECT_TRUE(equal(rig.onDisk("doc.json"), sample));
    EXPECT_FALSE(platform::files::exists(rig.doc("doc.json-new")));
    EXPECT_TRUE(rig.hits().empty());
}

TEST_F(TableToFile, ALongerLeftoverSideFileLeavesNoTailInTheDocument) {
    // 20000 characters are far more than the encoded sample needs. If the side file were opened
    // without being emptied, the rest of the x characters would follow the JSON, which is why the
    // exact text is compared below and not just the decoded value.
    rig.put(rig.doc("doc.json-new"), std::string(20000, 'x'));
    ASSERT_TRUE(store->write(sample, "doc.json"));
    EXPECT_EQ(rig.text(rig.doc("doc.json")), mv::json::encode(sample));
    EXPECT_FALSE(platform::files::exists(rig.doc("doc.json-new")));
}

TEST_F(TableToFile, WritingNothingStopsWithTheAssertionAndLeavesTheDocument) {
    rig.put(rig.doc("doc.json"), "{\"a\":1}");
    try {
        (void)store->write(mv::Value(), "doc.json");
        // FAIL returns from the test without throwing, so it cannot end up in the catch below.
        // Writing nil is a caller's mistake and throws, whereas a failed save returns false.
        FAIL() << "no assertion";
    } catch (const mv::Error& e) {
        EXPECT_STREQ(e.what(), "ERROR : MVTableToFile : write - table to write is nil!");
    }
    EXPECT_EQ(rig.text(rig.doc("doc.json")), "{\"a\":1}");
}

TEST_F(TableToFile, ARecordJsonCannotHoldIsReportedAndLeavesTheDocument) {
    rig.put(rig.doc("doc.json"), "{\"a\":1}");
    const mv::Value withFunction(mv::record({{"onTap", mv::Value([](mv::Args) {})}}));
    EXPECT_FALSE(store->write(withFunction, "doc.json"));
    // One line only: a record that cannot be encoded is not tried again, while a failure at the
    // file is tried three times. The check below matches just the start of the line, because the
    // encoder's own reason follows it.
    ASSERT_EQ(rig.hits().size(), 1u);
    EXPECT_EQ(rig.hits()[0].rfind("MVTableToFile: Failed to encode the record for 'doc.json': ", 0), 0u);
    EXPECT_EQ(rig.text(rig.doc("doc.json")), "{\"a\":1}");
}

TEST_F(TableToFile, ADefaultIsCopiedInSoALaterReadWithoutItGivesTheSameRecord) {
    rig.put(rig.resources / "seed.json", "{\"gems\":5}");
    const mv::Value first = store->read("doc.json", Folder::Documents, DefaultFile{.fileName = "seed.json"});
    ASSERT_TRUE(first.isTable());
    EXPECT_EQ(first.table()->number("gems"), 5);
    // No default is named this time, so the 5 can only come from the copy that the first read put
    // into the documents folder.
    EXPECT_EQ(store->read("doc.json").table()->number("gems"), 5);
    EXPECT_TRUE(rig.hits().empty());
}

TEST_F(TableToFile, AnUndecodableDefaultIsReportedAndNotCopiedIn) {
    rig.put(rig.resources / "seed.json", "not json");
    EXPECT_TRUE(store->read("doc.json", Folder::Documents, DefaultFile{.fileName = "seed.json"}).isNil());
    EXPECT_EQ(rig.hits(), Lines{"MVTableToFile: Default file 'seed.json' is not a JSON file."});
    EXPECT_FALSE(platform::files::exists(rig.doc("doc.json")));
    // With nothing copied in and no default named, the document simply counts as missing, hence
    // false and not nil.
    EXPECT_EQ(store->read("doc.json"), mv::Value(false));
}

TEST_F(TableToFile, AnUndecodableDocumentIsKeptAsideReportedAndNeverOverwritten) {
    const std::string damaged = "{\"coins\": 9000, \"gems\"";
    rig.put(rig.doc("doc.json"), damaged);
    // The damaged file is renamed away and not just skipped, which frees the name so that the save
    // below cannot destroy its content.
    EXPECT_EQ(store->read("doc.json"), mv::Value(false));
    EXPECT_EQ(rig.hits(),
              (Lines{"MVTableToFile: File 'doc.json' is not a JSON file.",
                     "MVTableToFile: Kept the unusable file 'doc.json' as 'doc.json-damaged-1'."}));
    EXPECT_EQ(*rig.printed, rig.hits()) << "printed too, for builds without analytics";

    ASSERT_TRUE(store->write(sample, "doc.json"));
    EXPECT_EQ(rig.text(rig.doc("doc.json-damaged-1")), damaged);
    EXPECT_TRUE(equal(store->read("doc.json"), sample));

    // A second damaged document does not replace the first kept one.
    rig.put(rig.doc("doc.json"), "[1,");
    EXPECT_EQ(store->read("doc.json"), mv::Value(false));
    EXPECT_EQ(rig.text(rig.doc("doc.json-damaged-1")), damaged);
    EXPECT_EQ(rig.text(rig.doc("doc.json-damaged-2")), "[1,");
}

TEST_F(TableToFile, ATextWithMoreAfterItsValueOrBeyondTheCapIsDamagedAndKeptByteForByte) {
    using namespace std::string_literals;
    // The s suffix keeps the zero byte and what follows it; as a plain literal the first text
    // would end at the zero and be valid JSON. The second text is 12 characters of JSON plus a
    // full cap of spaces, so it is 12 bytes too long.
    const std::string cases[] = {
        "{\"kCreditSoftCurrency\": 5000}\0junk"s,
        // Valid JSON, but more than any document: not read whole, and not taken.
        "{\"coins\": 1}" + std::string(mv::json::kMaxDocumentBytes, ' '),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 30));
        // Frees number 1 again, so both cases find their copy under the same name.
        platform::files::remove(rig.doc("doc.json-damaged-1"));
        rig.put(rig.doc("doc.json"), text);
        EXPECT_EQ(store->read("doc.json"), mv::Value(false));
        EXPECT_FALSE(platform::files::exists(rig.doc("doc.json")));
        EXPECT_TRUE(rig.text(rig.doc("doc.json-damaged-1")) == text) << "kept as it was";
    }
}

TEST_F(TableToFile, ADamagedDocumentWithADefaultKeepsTheDamagedCopyAndTakesTheDefault) {
    rig.put(rig.doc("doc.json"), "{oops");
    rig.put(rig.resources / "seed.json", "{\"gems\":5}");
    // Two steps in this order: the damaged file is moved aside first, and only then is the default
    // copied to the freed name. The other way round the copy would replace the damaged text.
    const mv::Value v = store->read("doc.json", Folder::Documents, DefaultFile{.fileName = "seed.json"});
    ASSERT_TRUE(v.isTable());
    EXPECT_EQ(v.table()->number("gems"), 5);
    EXPECT_EQ(rig.text(rig.doc("doc.json-damaged-1")), "{oops");
    EXPECT_EQ(rig.onDisk("doc.json").table()->number("gems"), 5);
}

TEST_F(TableToFile, KeptCopiesNeverRunOutOfNames) {
    // A thousand earlier copies, with a gap the next one fills.
    for (int n = 1; n <= 1000; ++n)
        rig.put(rig.doc("doc.json-damaged-" + std::to_string(n)), std::to_string(n));
    platform::files::remove(rig.doc("doc.json-damaged-500"));
    // The first file takes the gap at 500. After that 1 to 1000 are all in use, so the next two
    // become 1001 and 1002. Giving up after a fixed number of tries would leave the damaged
    // document in place.
    for (const char* damaged : {"{first", "{second", "{third"}) {
        rig.put(rig.doc("doc.json"), damaged);
        EXPECT_EQ(store->read("doc.json"), mv::Value(false)) << damaged;
        EXPECT_FALSE(platform::files::exists(rig.doc("doc.json"))) << damaged << " was not moved aside";
    }
    EXPECT_EQ(rig.text(rig.doc("doc.json-damaged-500")), "{first");
    EXPECT_EQ(rig.text(rig.doc("doc.json-damaged-1001")), "{second");
    EXPECT_EQ(rig.text(rig.doc("doc.json-damaged-1002")), "{third");
    EXPECT_EQ(rig.text(rig.doc("doc.json-damaged-1000")), "1000") << "earlier copies are left alone";
    ASSERT_TRUE(store->write(sample, "doc.json"));
    EXPECT_TRUE(equal(rig.onDisk("doc.json"), sample));
}

// A document name so long that the name of its kept copy is beyond what the folder can hold, while
// its side file's name is not: the document cannot be moved aside, for any user.
std::string nameWithNoRoomForACopy() {
    // File names may have 255 bytes here. With the four characters of -new this makes 246 letters
    // and .json, 251 in all: the side file's name comes to exactly 255 and fits, while -damaged-1
    // would need 261.
    return std::string(255 - std::string(MVTableToFile::kSideSuffix).size() - 5, 'd') + ".json";
}

TEST_F(TableToFile, ADamagedDocumentThatCannotBeKeptAsideIsNeverReplaced) {
    const std::string name = nameWithNoRoomForACopy();
    rig.put(rig.doc(name), "{oops");
    rig.put(rig.resources / "seed.json", "{\"gems\":5}");
    // Three sources with different contents show which one is used: the document is broken, the
    // side file says 7 and the default says 5.
    rig.put(rig.doc(name + "-new"), "{\"gems\":7}");
    const mv::Value v = store->read(name, Folder::Documents, DefaultFile{.fileName = "seed.json"});
    ASSERT_TRUE(v.isTable());
    EXPECT_EQ(v.table()->number("gems"), 7) << "the side file is still the newest record";
    EXPECT_EQ(rig.text(rig.doc(name)), "{oops") << "the damaged document stays as it was";
    // Normally a usable side file is renamed into place. Here that would overwrite the damaged
    // text, so its value is returned and the file stays where it is.
    EXPECT_EQ(rig.text(rig.doc(name + "-new")), "{\"gems\":7}");
    // With the side file gone the read has to go on to the default, which is likewise returned
    // without being copied in.
    platform::files::remove(rig.doc(name + "-new"));
    const mv::Value fromDefault = store->read(name, Folder::Documents, DefaultFile{.fileName = "seed.json"});
    ASSERT_TRUE(fromDefault.isTable());
    EXPECT_EQ(fromDefault.table()->number("gems"), 5);
    EXPECT_EQ(rig.text(rig.doc(name)), "{oops") << "nor is the default copied over it";

    // Nor is a save: it fails, and says so once.
    const std::size_t before = rig.hits().size();
    EXPECT_FALSE(store->write(sample, name));
    EXPECT_FALSE(store->write(sample, name));
    EXPECT_EQ(rig.text(rig.doc(name)), "{oops");
    // Both saves failed but only one line was added, so a game that saves often does not flood the
    // reports.
    ASSERT_EQ(rig.hits().size(), before + 1);
    EXPECT_EQ(rig.hits().back(), "MVTableToFile: Not saving '" + name +
                                     "': the unusable file could not be kept aside and is left as it "
                                     "is; changes stay in memory.");

    // Once someone has taken the damaged document away, saving goes on.
    platform::files::remove(rig.doc(name));
    // The same store object saves again without a read in between, so the hold on this name ends
    // as soon as the document is gone.
    EXPECT_TRUE(store->write(sample, name));
    EXPECT_TRUE(equal(rig.onDisk(name), sample));
}

TEST_F(TableToFile, AHeldDocumentFoundUsableAgainIsSavedOverAsUsual) {
    const std::string name = nameWithNoRoomForACopy();
    rig.put(rig.doc(name), "{oops");
    EXPECT_EQ(store->read(name), mv::Value(false));
    EXPECT_FALSE(store->write(sample, name));
    rig.put(rig.doc(name), "{\"mended\":true}");  // put right by hand
    // A read that finds the document usable ends the hold set by the first read, and the save
    // below may then replace it.
    EXPECT_EQ(store->read(name).table()->boolean("mended"), true);
    EXPECT_TRUE(store->write(sample, name));
    EXPECT_TRUE(equal(rig.onDisk(name), sample));
}

struct ShapeCase {
    const char* text;
    bool record;
};

// An empty array counts as a record, since an empty list and an empty record are the same empty
// table, while [1,2] does not. An object whose key looks like an index, {"1":2}, still counts.
TEST_F(TableToFile, ReadAsARecordADocumentOfAnotherJsonTypeIsDamaged) {
    const ShapeCase cases[] = {
        {"42", false},   {"\"str\"", false}, {"true", false}, {"false", false},    {"[1,2]", false},
        {"null", false}, {"{}", true},       {"[]", true},    {"{\"1\":2}", true},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.text);
        platform::files::remove(rig.doc("doc.json-damaged-1"));
        // Reports and the kept copy are cleared for each case, so that every case starts with
        // number 1 free and an empty list of lines.
        rig.analytics->hits.clear();
        rig.put(rig.doc("doc.json"), c.text);
        const mv::Value v = store->readRecord("doc.json");
        if (c.record) {
            ASSERT_TRUE(v.isTable());
            EXPECT_TRUE(rig.hits().empty());
            EXPECT_EQ(rig.text(rig.doc("doc.json")), c.text);
            continue;
        }
        EXPECT_EQ(v, mv::Value(false));
        EXPECT_EQ(rig.text(rig.doc("doc.json-damaged-1")), c.text);
        EXPECT_FALSE(platform::files::exists(rig.doc("doc.json")));
        ASSERT_FALSE(rig.hits().empty());
        EXPECT_EQ(rig.hits().back(),
                  "MVTableToFile: Kept the unusable file 'doc.json' as 'doc.json-damaged-1'.");
    }
}

TEST_F(TableToFile, ReadAsARecordASideFileOrDefaultOfAnotherTypeIsNotTaken) {
    // Both fallbacks are valid JSON of the wrong type: a filled list and a number. Neither may
    // become the document, and the result is nil because a default was named and failed.
    rig.put(rig.doc("doc.json-new"), "[1,2]");
    rig.put(rig.resources / "seed.json", "7");
    EXPECT_TRUE(
        store->readRecord("doc.json", Folder::Documents, DefaultFile{.fileName = "seed.json"}).isNil());
    EXPECT_EQ(rig.hits(), Lines{"MVTableToFile: Default file 'seed.json' does not hold a JSON object."});
    EXPECT_FALSE(platform::files::exists(rig.doc("doc.json"))) << "neither is put in place";
    // This read finds the list in the side file, so the refusal above has left that file alone.
    EXPECT_TRUE(equal(store->read("doc.json"), mv::Value(mv::list({1, 2})))) << "a plain read takes any JSON";
}

TEST_F(TableToFile, ADocumentThatCannotBeReadIsKeptAsideNotTakenForMissing) {
    // Opening a folder for reading fails for every user, root included.
    ASSERT_TRUE(platform::files::makeFolders(rig.doc("doc.json")).ok());
    // Code 21 says that the path is a folder. Treating every failed read as a missing document
    // would hide the trouble and let later steps work over whatever is there.
    EXPECT_EQ(store->read("doc.json"), mv::Value(false));
    ASSERT_EQ(rig.hits().size(), 2u);
    EXPECT_EQ(rig.hits()[0].rfind("MVTableToFile: Failed to read 'doc.json'. Code 21, Reason: ", 0), 0u)
        << rig.hits()[0];
    // The folder itself was renamed, not copied, so the name is free and the save below goes
    // through.
    EXPECT_TRUE(platform::files::isFolder(rig.doc("doc.json-damaged-1")));
    EXPECT_TRUE(store->write(sample, "doc.json"));
}

// The text left in the side file and whether a read may use it in place of the missing document.
struct SideFileCase {
    const char* name;
    std::string sideText;
    bool taken;
};

TEST_F(TableToFile, ACompleteSideFileStandsInForAMissingDocument) {
    const std::string complete = mv::json::encode(sample);
    // A save that was cut off leaves only the start of the text. Half of the encoded record no
    // longer decodes, and neither does an empty file, so these two must not be taken for a record.
    for (const SideFileCase& c : {SideFileCase{"complete", complete, true},
                                  SideFileCase{"cut off", complete.substr(0, complete.size() / 2), false},
                                  SideFileCase{"empty", "", false}}) {
        SCOPED_TRACE(c.name);
        // The complete case has renamed its side file into place. Without this removal the next
        // cases would read that document and never reach their own side file.
        platform::files::remove(rig.doc("doc.json"));
        rig.put(rig.doc("doc.json-new"), c.sideText);
        const mv::Value v = store->read("doc.json");
        if (c.taken) {
            EXPECT_TRUE(equal(v, sample));
            EXPECT_TRUE(equal(rig.onDisk("doc.json"), sample)) << "renamed into place";
            EXPECT_FALSE(platform::files::exists(rig.doc("doc.json-new")));
        } else {
            EXPECT_EQ(v, mv::Value(false));
            EXPECT_FALSE(platform::files::exists(rig.doc("doc.json")));
        }
    }
}

TEST_F(TableToFile, TheResourceFolderIsReadButNeverChanged) {
    rig.put(rig.resources / "table.json", "{broken");
    // Only the one line about the JSON is reported: in the resource folder nothing is moved aside,
    // and a write there throws instead of returning false.
    EXPECT_EQ(store->read("table.json", Folder::Resource), mv::Value(false));
    EXPECT_EQ(rig.hits(), Lines{"MVTableToFile: File 'table.json' is not a JSON file."});
    EXPECT_EQ(rig.text(rig.resources / "table.json"), "{broken");
    EXPECT_THROW((void)store->write(sample, "table.json", Folder::Resource), mv::Error);
}

TEST_F(TableToFile, AWriteThatCannotCreateItsSideFileFailsThreeTimesAndKeepsTheDocument) {
    rig.put(rig.doc("doc.json"), "{\"coins\":7}");
    // A folder in the side file's place makes every attempt fail at opening, before the document
    // is touched. The three equal lines stand for the three attempts.
    ASSERT_TRUE(platform::files::makeFolders(rig.doc("doc.json-new")).ok());
    EXPECT_FALSE(store->write(sample, "doc.json"));
    const std::string hit =
        "MVTableToFile: Failed to open 'doc.json-new' as 'w'. Code 21, Reason: Is a directory";
    EXPECT_EQ(rig.hits(), (Lines{hit, hit, hit}));
    EXPECT_EQ(rig.text(rig.doc("doc.json")), "{\"coins\":7}");
}

TEST_F(TableToFile, AFailedAttemptDropsItsSideFileAndTheNextAttemptSucceeds) {
    // A side file that cannot be flushed to the disk (a device standing in for it) fails the first attempt.
    std::filesystem::create_symlink("/dev/null", rig.doc("doc.json-new"));
    // Writing through the link succeeds, but flushing the device fails with code 22. Dropping the
    // side file removes the link, so the second attempt creates a real file. Were the link kept
    // and renamed, the document would point at the device and lose everything saved to it.
    EXPECT_TRUE(store->write(sample, "doc.json"));
    EXPECT_EQ(rig.hits(), Lines{"MVTableToFile: Failed to flush file 'doc.json-new' to the disk. Code 22, "
                                "Reason: Invalid argument"});
    EXPECT_TRUE(equal(rig.onDisk("doc.json"), sample));
    EXPECT_FALSE(std::filesystem::is_symlink(rig.doc("doc.json"))) << "the document is a file of its own";
}

TEST(TableToFileFolders, AFolderBelowARegularFileFailsEveryWriteNamesTheFolderOnceAndReadsAsMissing) {
    testing_support::TempDir base;
    ASSERT_TRUE(platform::files::write(base / "file", "x").ok());
    // The documents folder would lie below a regular file, so it can never be made and each open
    // fails with code 20.
    testing_support::StoreRig rig(base / "file/documents");
    auto store = MVTableToFile::of(rig.engine);
    EXPECT_FALSE(store->write(mv::Value(mv::record({{"a", 1}})), "doc.json"));
    const std::string folder = "MVTableToFile: The documents folder '" + base / "file/documents" +
                               "' cannot be used. Code 20, Reason: Not a directory";
    const std::string hit =
        "MVTableToFile: Failed to open 'doc.json-new' as 'w'. Code 20, Reason: Not a directory";
    // The folder is named before the first attempt, then each of the three attempts reports its
    // own failure. The second document adds three more lines, seven in all, but not the folder
    // again.
    EXPECT_EQ(rig.hits(), (Lines{folder, hit, hit, hit}));
    EXPECT_FALSE(store->write(mv::Value(mv::record({{"a", 2}})), "other.json"));
    const std::string other =
        "MVTableToFile: Failed to open 'other.json-new' as 'w'. Code 20, Reason: Not a directory";
    EXPECT_EQ(rig.hits(), (Lines{folder, hit, hit, hit, other, other, other})) << "the folder is told once";
    EXPECT_EQ(store->read("doc.json"), mv::Value(false));
}

// Runs `body` in a child process as an account that file permissions bind (root is dropped to
// nobody); answers the child's exit code, or -1 when the account cannot be taken.
int runUnprivileged(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == -1) return -1;
    if (child == 0) {
        // The group goes first, because after giving up the root user the process may no longer
        // change its group. 255 is kept for this failure, so a body must return a smaller number.
        // Leaving by _exit keeps the child from running the test program's own exit steps.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(255);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

TEST(TableToFileFolders, AFolderThatMayNotBeWrittenIsNamedWithTheRealReason) {
    struct Case {
        const char* what;
        const char* documents;  // below a folder no one but its owner may write
    };
    const Case cases[] = {
        {"a folder to be made in a parent that may not be written", "locked/documents"},
        {"an existing folder that may not be written", "locked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The base is opened to 0755 so that the other account can pass through it; only the
        // folder locked, at 0555, refuses new entries. Both cases must therefore end in the same
        // code 13.
        testing_support::TempDir base;
        ::chmod(base.path().c_str(), 0755);
        ASSERT_TRUE(platform::files::makeFolders(base / "locked").ok());
        ASSERT_EQ(::chmod((base / "locked").c_str(), 0555), 0);
        const std::string documents = base / c.documents;
        // The child has its own copy of memory, so the lines it collects never reach this process
        // and the verdict has to fit into the exit code. Two writes are made, yet the folder must
        // be named once: never gives 2, twice gives 4.
        const int code = runUnprivileged([&] {
            std::vector<std::string> hits;
            MVTableToFile store(platform::Folders(platform::FolderOptions{.documentsDir = documents}),
                                [&](const std::string& text) { hits.push_back(text); });
            if (store.write(mv::Value(mv::record({{"a", 1}})), "doc.json")) return 1;
            if (store.write(mv::Value(mv::record({{"a", 2}})), "doc.json")) return 1;
            const std::string told = "MVTableToFile: The documents folder '" + documents +
                                     "' cannot be used. Code 13, Reason: Permission denied";
            int times = 0;
            for (const std::string& h : hits)
                times += h == told ? 1 : 0;
            return times == 1 ? 0 : 2 + times;
        });
        if (code == -1) GTEST_SKIP() << "cannot run as an account that file permissions bind";
        EXPECT_EQ(code, 0) << "1: the write succeeded; otherwise 2 + the times the folder was named";
    }
}

TEST(BuildSettingsInfo, IsTheResourceFoldersBuildSettingsReadOnceAndNothingWithoutThem) {
    testing_support::StoreRig rig;
    std::filesystem::create_directories(rig.resources / "assets");
    rig.put(rig.resources / std::string(mvlibrary::kBuildSettingsFile),
            R"({"appName":"ZAVRU","version":"1.2.0","versionCode":12})");
    const mv::Value info = mvlibrary::requireLibrary(rig.engine, "MVBuildSettingsInfo");
    ASSERT_TRUE(info.isTable());
    EXPECT_EQ(info.table()->string("appName"), "ZAVRU");
    EXPECT_EQ(info.table()->number("versionCode"), 12);
    // The file now says 13, but a second require must still give the table with 12.
    rig.put(rig.resources / std::string(mvlibrary::kBuildSettingsFile), R"({"versionCode":13})");
    EXPECT_EQ(mvlibrary::requireLibrary(rig.engine, "MVBuildSettingsInfo"), info)
        << "read once, at the first load";

    // A separate rig without a build settings file: the answer is nil, and the absence is not
    // reported as an error.
    testing_support::StoreRig without;
    EXPECT_TRUE(mvlibrary::buildSettingsInfo(without.engine).isNil());
    EXPECT_TRUE(without.hits().empty());
}

// The version is repeated in each of the keys, so a document mixed from two saves can be told
// apart. At 200 keys of more than 60 characters it takes over 12000 bytes, well beyond the 4096
// allowed in the full disk test.
mv::Value bigDocument(int version, int keys = 200) {
    auto t = mv::table();
    t->set("version", version);
    for (int k = 1; k <= keys; ++k) {
        t->set("key" + std::to_string(k), std::to_string(version) + std::string(60, 'v'));
    }
    return mv::Value(t);
}

// The version of a document when every key holds it; -1 for anything else.
int wholeVersion(const mv::Value& doc, int keys = 200) {
    if (!doc.isTable()) return -1;
    // The version field only says what to look for. With version 3 and a key7 still starting with
    // 2, the result is -1 and not 3.
    const int version = static_cast<int>(doc.table()->number("version", -1));
    for (int k = 1; k <= keys; ++k) {
        if (doc.table()->string("key" + std::to_string(k)) !=
            std::to_string(version) + std::string(60, 'v')) {
            return -1;
        }
    }
    return version;
}

TEST(TableToFileDisk, AFullDiskFailsTheWriteAndKeepsTheOldDocument) {
    testing_support::TempDir dir;
    ASSERT_TRUE(platform::files::write(dir / "big.json", "{\"version\":0}").ok());
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Files cannot grow beyond 4 KiB in this process, whoever runs it: the disk is "full".
        ::signal(SIGXFSZ, SIG_IGN);
        // Going over the limit would normally kill the process by signal. With the signal ignored
        // the write fails with code 27 instead, which the store can report. The limit is set in
        // the child alone, so the parent can still write freely.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int writeFailures = 0;
        MVTableToFile store(
            platform::Folders(platform::FolderOptions{.documentsDir = dir.path()}),
            [&](const std::string& text) {
                if (text.rfind("MVTableToFile: Failed to write to file 'big.json-new'. Code 27", 0) == 0)
                    ++writeFailures;
            });
        // A write that succeeds exits with 100, which cannot be confused with the expected count
        // of 3.
        const bool written = store.write(bigDocument(1), "big.json");
        ::_exit(written ? 100 : writeFailures);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3) << "three failed attempts, each reported";
    EXPECT_EQ(platform::files::read(dir / "big.json").value_or(""), "{\"version\":0}");
    EXPECT_FALSE(platform::files::exists(dir / "big.json-new"));
}

// A settings store over a file store of its own (no engine: it also runs in a forked writer).
std::shared_ptr<mvlibrary::MVSettingsFile> settingsIn(const platform::Folders& folders) {
    return std::make_shared<mvlibrary::MVSettingsFile>(std::make_shared<MVTableToFile>(folders, nullptr),
                                                       nullptr);
}

// Every key set to the version in memory, then one write that saves the whole document.
void writeVersion(mvlibrary::MVSettingsFile& settings, int version) {
    const mv::Value doc = bigDocument(version);
    // Saving at every key would put documents of mixed versions on the disk, and the durability
    // test could no longer tell them from torn ones. The loop has already set the version too; the
    // last call repeats it for the sake of the save.
    doc.table()->forEach([&](const mv::Value& k, const mv::Value& v) { settings.write(k, v, true); });
    settings.write("version", version);
}

TEST(SettingsDurability, AWriterKilledAtRandomPointsLeavesTheOldOrTheNewDocumentWhole) {
    testing_support::TempDir dir;
    const platform::Folders folders(platform::FolderOptions{.documentsDir = dir.path()});
    const std::string doc = dir / "MVSettingsFile.json";
    writeVersion(*settingsIn(folders), 0);

    // The fixed seed gives the same delays on every run, though where in a save the kill lands
    // still depends on the machine.
    std::mt19937 random(20261227);
    // A save here takes some milliseconds (two flushes to the disk): the kill lands anywhere in the
    // first save or two after the one the writer reports.
    std::uniform_int_distribution<int> delayUs(0, 25000);
    int last = 0;
    for (int round = 0; round < 15; ++round) {
        // The child sends one byte after its first save and the parent waits for it, so each round
        // has at least one finished save. If the child dies earlier, the read ends with 0 because
        // the parent has closed its own writing end.
        int done[2];
        ASSERT_EQ(::pipe(done), 0);
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            ::close(done[0]);
            auto settings = settingsIn(folders);
            // Runs until it is killed, so a child that ended in any other way fails the signal
            // check below.
            for (int version = last + 1;; ++version) {
                writeVersion(*settings, version);
                if (version == last + 1) (void)!::write(done[1], "w", 1);
            }
        }
        ::close(done[1]);
        char byte = 0;
        const ssize_t firstSave = ::read(done[0], &byte, 1);
        ::close(done[0]);
        ::usleep(static_cast<useconds_t>(delayUs(random)));
        ::kill(child, SIGKILL);  // before any assertion can leave the writer running
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_EQ(firstSave, 1) << "the writer died before its first save";
        ASSERT_TRUE(WIFSIGNALED(status));

        // On the disk as it was left: the document is whole, and newer than before.
        const auto text = platform::files::read(doc);
        ASSERT_TRUE(text.has_value()) << "round " << round << ": the document vanished";
        const int version = wholeVersion(mv::json::decode(*text).value_or(mv::Value()));
        // Version last + 1 was saved in full before the byte was sent, so anything not above last
        // means that a finished save was lost. A torn document gives -1 and fails here as well.
        ASSERT_GT(version, last) << "round " << round << ": not a whole document, or an old one";
        // And as the next launch loads it, with whatever side file the kill left.
        const int loaded = wholeVersion(mv::Value(settingsIn(folders)->get()));
        ASSERT_GE(loaded, version) << "round " << round;
        // The next writer goes on from what was loaded. If the kill came during the save of 3 and
        // 2 is loaded, the next round starts with 3 and must end above 2.
        last = loaded;
    }
}

}  // namespace
