// The item model after real runs in an empty documents folder: the free starters unlocked and seen,
// nothing equipped, a second run changing nothing, and the tag manager on its shipped defaults.

#include "platform/io/Database.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace {

// Starts the built program twice as a separate process over the same documents folder and compares
// the saved game row the two runs leave behind. runFor2Seconds runs it and collects its output,
// savedGame then reads the row straight from the database file, and occurrences counts messages in
// the output. The row is read only after the process has ended, so it shows what really reached
// the disk.
const std::string kProgram = ZAVRU_BINARY_DIR "/apps/zavru/zavru";

int runFor2Seconds(const testing_support::TempDir& documents, const testing_support::TempDir& logs,
                   std::string& output) {
    // The log goes to a folder of its own, so the documents folder holds nothing but what the
    // program puts there. The shell's ">" empties the file first, so a second run's output does
    // not follow the first's.
    const std::string log = logs / "output.txt";
    const std::string command =
        kProgram + " --headless --seconds 2 --documents " + documents.path() + " >" + log + " 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(log);
    output.assign(std::istreambuf_iterator<char>(in), {});
    // -1 stands for a process that did not exit by itself, for example one ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

mv::TablePtr savedGame(const testing_support::TempDir& documents) {
    const auto db = platform::Database::openReadOnly(documents / "saves.sqlite");
    const auto rows = db->query("SELECT * FROM savedgames WHERE id = 1");
    return rows.empty() ? nullptr : rows[0];
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // Moving on by one character counts overlapping matches too: "aa" is found twice in "aaa".
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(ItemModelStartup, TheFirstRunUnlocksTheFreeStartersAndASecondRunLeavesTheRowAsItWas) {
    const testing_support::TempDir documents, logs;
    std::string output;
    ASSERT_EQ(runFor2Seconds(documents, logs, output), 0) << output;
    const mv::TablePtr row = savedGame(documents);
    ASSERT_NE(row, nullptr);
    // The column holds JSON text, so the quotes and the missing space are part of what is looked
    // for.
    EXPECT_NE(row->string("unlocked_vehicles").find("\"kVehicleRed\":true"), std::string::npos);
    EXPECT_NE(row->string("unlocked_weapons").find("\"kWeaponMachineGun\":true"), std::string::npos);
    for (const char* column : {"notviewed_vehicles", "notviewed_weapons", "notviewed_sideweapons"})
        EXPECT_EQ(row->string(column), "[]") << column;
    for (const char* column : {"equipped_vehicle", "equipped_weapon", "equipped_sideweapon"})
        EXPECT_TRUE(row->get(column).isNil()) << column;
    EXPECT_EQ(occurrences(output, "Vexa Enterprise: MVNTagsManager missing."), 1u) << output;
    EXPECT_EQ(occurrences(output, "Wrong table"), 0u) << output;
    EXPECT_EQ(occurrences(output, "GameItem:"), 0u) << output;

    // The same documents folder again: this run starts from the row the first one saved.
    ASSERT_EQ(runFor2Seconds(documents, logs, output), 0) << output;
    const mv::TablePtr again = savedGame(documents);
    ASSERT_NE(again, nullptr);
    // Comparing as text treats the empty equipped columns and the JSON ones alike.
    for (const char* column : {"equipped_vehicle", "equipped_weapon", "equipped_sideweapon",
                               "unlocked_vehicles", "unlocked_weapons", "unlocked_sideweapons",
                               "notviewed_vehicles", "notviewed_weapons", "notviewed_sideweapons"})
        EXPECT_EQ(again->get(column).toString(), row->get(column).toString()) << column;
}

}  // namespace
