// The daily reward in real headless runs in Berlin: a claim at 00:30 on the day that has 25 hours
// leaves the alarms at the next two midnights, the waiting streak and the paid coins; a run the next
// morning finds the reward claimable.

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

int runAt(const std::string& clock, const std::string& documents, const std::string& extra,
          std::string& output, const testing_support::TempDir& logs) {
    const std::string log = logs / "output.txt";
    const std::string command = "TZ=Europe/Berlin " + kProgram + " --headless --frames 40 --clock " + clock +
                                " --documents " + documents + " " + extra + " >" + log + " 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(log);
    output.assign(std::istreambuf_iterator<char>(in), {});
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

mv::Value document(const testing_support::TempDir& documents, const std::string& name) {
    const auto text = platform::files::read(documents / name);
    return text ? mv::json::decode(*text).value_or(mv::Value()) : mv::Value();
}

std::string streak(const testing_support::TempDir& documents) {
    const mv::Value settings = document(documents, "MVSettingsFile.json");
    const mv::TablePtr r = settings.isTable() ? settings.table()->table("kDailyReward") : nullptr;
    return r ? mv::json::encode(mv::Value(r)) : "none";
}

TEST(DailyRewardProgram, AClaimAfterMidnightOfALongDayAndTheNextMorning) {
    const testing_support::TempDir documents, logs;
    const std::string script = logs / "claim.json";
    ASSERT_TRUE(platform::files::write(script, R"({"events": [
        {"frame": 10, "type": "key", "phase": "down", "keyName": "d"},
        {"frame": 11, "type": "key", "phase": "up", "keyName": "d"}]})")
                    .ok());
    std::string output;
    ASSERT_EQ(runAt("2024-10-27T00:30:00", documents.path(), "--input " + script, output, logs), 0) << output;
    EXPECT_EQ(mv::json::encode(document(documents, "dailyrewardalarms.json")),
              R"([{"notification":["kDailyRewardAlarm","start"],"time":1730070000},)"
              R"({"notification":["kDailyRewardAlarm","expire"],"time":1730156400}])");
    EXPECT_EQ(streak(documents), R"({"active":false,"day":2})");
    const mv::Value credits = document(documents, "MVCreditsFile.json");
    ASSERT_TRUE(credits.isTable()) << output;
    EXPECT_EQ(credits.table()->number("kCreditSoftCurrency"), 600);

    // Later the same day nothing changes; the next morning the reward of day 2 is waiting.
    ASSERT_EQ(runAt("2024-10-27T23:59:00", documents.path(), "", output, logs), 0) << output;
    EXPECT_EQ(streak(documents), R"({"active":false,"day":2})");
    ASSERT_EQ(runAt("2024-10-28T09:00:00", documents.path(), "", output, logs), 0) << output;
    EXPECT_EQ(streak(documents), R"({"active":true,"day":2})");
    EXPECT_EQ(document(documents, "MVCreditsFile.json").table()->number("kCreditSoftCurrency"), 600);
}

}  // namespace
