// The daily reward in real headless runs in Berlin: a claim through the pre-game screen's popup at
// 00:30 on the day that has 25 hours leaves the alarms at the next two midnights, the waiting streak
// and the paid coins; a run the next morning finds the reward claimable.

#include "e2e/GameRunRig.h"
#include "platform/core/Json.h"
#include "platform/io/Files.h"
#include "support/RunProgram.h"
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
          std::string& output, const testing_support::TempDir& logs,
          const std::string& length = "--frames 40") {
    return testing_support::runProgram("TZ=Europe/Berlin " + kProgram,
                                       "--headless " + length + " --clock " + clock + " --documents " +
                                           documents + " " + extra,
                                       output, logs);
}

// The document as its owner reads it: without the item that names its joint write.
mv::Value document(const testing_support::TempDir& documents, const std::string& name) {
    const auto text = platform::files::read(documents / name);
    mv::Value doc = text ? mv::json::decode(*text).value_or(mv::Value()) : mv::Value();
    const mv::TablePtr list = doc.tableOr(nullptr);
    if (list && list->length() > 0) {
        const mv::TablePtr last = list->table(static_cast<double>(list->length()));
        if (last && last->has("~joint")) list->removeLast();
    }
    return doc;
}

std::string streak(const testing_support::TempDir& documents) {
    const mv::TablePtr settings = game_run_rig::record(documents / "MVSettingsFile.json");
    const mv::TablePtr r = settings ? settings->table("kDailyReward") : nullptr;
    return r ? mv::json::encode(mv::Value(r)) : "none";
}

TEST(DailyRewardProgram, AClaimAfterMidnightOfALongDayAndTheNextMorning) {
    const testing_support::TempDir documents, logs;
    // A later launch: the home's touch opens the pre-game screen, whose daily button opens the popup,
    // which claims by itself.
    ASSERT_TRUE(platform::files::write(documents / "MVSettingsFile.json", R"({"firstPlay": false})").ok());
    const std::string script = logs / "claim.json";
    ASSERT_TRUE(platform::files::write(script, R"({"events": [
        {"time": 3000, "type": "touch", "phase": "began", "x": 240, "y": 200},
        {"time": 3050, "type": "touch", "phase": "ended", "x": 240, "y": 200},
        {"time": 4000, "type": "touch", "phase": "began", "x": 444, "y": 184},
        {"time": 4050, "type": "touch", "phase": "ended", "x": 444, "y": 184}]})")
                    .ok());
    std::string output;
    ASSERT_EQ(
        runAt("2024-10-27T00:30:00", documents.path(), "--input " + script, output, logs, "--seconds 9"), 0)
        << output;
    EXPECT_EQ(mv::json::encode(document(documents, "dailyrewardalarms.json")),
              R"([{"notification":["kDailyRewardAlarm","start"],"time":1730070000},)"
              R"({"notification":["kDailyRewardAlarm","expire"],"time":1730156400}])");
    EXPECT_EQ(streak(documents), R"({"active":false,"day":2})");
    const mv::Value credits = document(documents, "MVCreditsFile.json");
    ASSERT_TRUE(credits.isTable()) << output;
    EXPECT_EQ(credits.table()->number("kCreditSoftCurrency"), 600);

    // The reward lives on the pre-game screen: later the same day nothing changes there; the next
    // morning the reward of day 2 is waiting.
    const std::string open = logs / "open.json";
    ASSERT_TRUE(platform::files::write(open, R"({"events": [
        {"time": 3000, "type": "touch", "phase": "began", "x": 240, "y": 200},
        {"time": 3050, "type": "touch", "phase": "ended", "x": 240, "y": 200}]})")
                    .ok());
    ASSERT_EQ(runAt("2024-10-27T23:58:00", documents.path(), "--input " + open, output, logs, "--seconds 5"),
              0)
        << output;
    EXPECT_EQ(streak(documents), R"({"active":false,"day":2})");
    ASSERT_EQ(runAt("2024-10-28T09:00:00", documents.path(), "--input " + open, output, logs, "--seconds 5"),
              0)
        << output;
    EXPECT_EQ(streak(documents), R"({"active":true,"day":2})");
    EXPECT_EQ(document(documents, "MVCreditsFile.json").table()->number("kCreditSoftCurrency"), 600);
}

}  // namespace
