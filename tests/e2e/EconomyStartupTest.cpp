// The program's balances and level record after real runs in an empty or damaged documents folder.

#include "platform/core/Json.h"
#include "platform/io/Files.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace {

const std::string kProgram = ZAVRU_BINARY_DIR "/apps/zavru/zavru";

// Two seconds of the headless program over `documents`; answers its exit code, its output in `output`.
int runFor2Seconds(const testing_support::TempDir& documents, const testing_support::TempDir& logs,
                   std::string& output) {
    // The log goes to a folder of its own, so the documents folder holds only what the program and
    // the test put there.
    const std::string log = logs / "output.txt";
    const std::string command =
        kProgram + " --headless --seconds 2 --documents " + documents.path() + " >" + log + " 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(log);
    output.assign(std::istreambuf_iterator<char>(in), {});
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Answers null alike for a missing file, text that does not decode and a value that is not a
// table, so callers check it before reading fields.
mv::TablePtr document(const testing_support::TempDir& documents, const char* name) {
    const auto text = platform::files::read(documents / name);
    if (!text) return nullptr;
    const auto value = mv::json::decode(*text);
    return value ? value->tableOr(nullptr) : nullptr;
}

TEST(EconomyStartup, AnEmptyFolderGetsTheStartingBalancesAndLevelOneAndASecondRunChangesNoBalance) {
    const testing_support::TempDir documents, logs;
    std::string output;
    ASSERT_EQ(runFor2Seconds(documents, logs, output), 0) << output;
    const mv::TablePtr credits = document(documents, "MVCreditsFile.json");
    ASSERT_NE(credits, nullptr);
    EXPECT_EQ(credits->get("kCreditSoftCurrency"), mv::Value(500));
    EXPECT_EQ(credits->get("kCreditHardCurrency"), mv::Value(1));
    for (const char* zero :
         {"kCreditNoAds", "kProductSoftCurrencyPackFacebook", "kProductHardCurrencyPackFacebook"})
        EXPECT_EQ(credits->get(zero), mv::Value(0)) << zero;

    const mv::TablePtr settings = document(documents, "MVSettingsFile.json");
    ASSERT_NE(settings, nullptr);
    const mv::TablePtr level = settings->table("kDefaultSaveLevelManager");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->get("currentLevel"), mv::Value(1));
    EXPECT_EQ(level->get("experienceDeltaToLevelUp"), mv::Value(300));
    // Keys are text, as in any JSON object: "1" holds 0 and "2" holds 300, and their difference is
    // the 300 of experienceDeltaToLevelUp. The count of 2 rules out entries for further levels.
    const mv::TablePtr cache = level->table("experienceForLevel");
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->get("1"), mv::Value(0));
    EXPECT_EQ(cache->get("2"), mv::Value(300));
    EXPECT_EQ(cache->count(), 2u);

    // The file exists here, since document() has just decoded it. Comparing raw text is stricter
    // than comparing fields: the second run must leave even order and spacing as they were.
    const std::string before = *platform::files::read(documents / "MVCreditsFile.json");
    ASSERT_EQ(runFor2Seconds(documents, logs, output), 0) << output;
    EXPECT_EQ(*platform::files::read(documents / "MVCreditsFile.json"), before);
}

// Both texts carry the `s` suffix, which keeps their full length. Without it the second would end
// at the NUL and leave {"kCreditSoftCurrency": 5000}, a valid document.
TEST(EconomyStartup, ADamagedBalancesDocumentIsKeptBesideAFreshOne) {
    using namespace std::string_literals;
    // Cut off, or a whole value with more after it: the part before a NUL byte is no document either.
    for (const std::string& damaged : {"{oops"s, "{\"kCreditSoftCurrency\": 5000}\0junk"s}) {
        SCOPED_TRACE(damaged);
        // New folders for each text, so the damaged copy gets the number 1 both times.
        const testing_support::TempDir documents, logs;
        ASSERT_TRUE(platform::files::write(documents / "MVCreditsFile.json", damaged).ok());
        std::string output;
        ASSERT_EQ(runFor2Seconds(documents, logs, output), 0) << output;
        // A missing copy reads as empty text, which equals neither damaged text.
        EXPECT_TRUE(platform::files::read(documents / "MVCreditsFile.json-damaged-1").value_or("") == damaged)
            << "kept byte for byte";
        const mv::TablePtr credits = document(documents, "MVCreditsFile.json");
        ASSERT_NE(credits, nullptr);
        // 500 is the starting balance; 5000 here would mean that the part before the NUL had been
        // accepted.
        EXPECT_EQ(credits->get("kCreditSoftCurrency"), mv::Value(500));
        EXPECT_NE(output.find("MVTableToFile: File 'MVCreditsFile.json' is not a JSON file."),
                  std::string::npos)
            << output;
    }
}

}  // namespace
