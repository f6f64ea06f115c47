// Damaged saves in real headless runs: after a daily claim, each of the balances, the purchases, the
// settings and the saved-games database is damaged in turn; the next start keeps the damaged file
// aside, takes the last good copy, tells the player in an alert (answered by the script) and pays
// nothing twice.

#include "e2e/GameRunRig.h"
#include "platform/core/Json.h"
#include "platform/io/Database.h"
#include "platform/io/Files.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

const std::string kProgram = ZAVRU_BINARY_DIR "/apps/zavru/zavru";

// Answers the first alert with "1" as soon as it can be up, then opens the pre-game screen, whose daily
// popup claims.
constexpr const char* kClaimScript = R"({"events": [
    {"time": 2500, "type": "key", "phase": "down", "keyName": "1"},
    {"time": 2550, "type": "key", "phase": "up", "keyName": "1"},
    {"time": 3000, "type": "touch", "phase": "began", "x": 240, "y": 200},
    {"time": 3050, "type": "touch", "phase": "ended", "x": 240, "y": 200},
    {"time": 4000, "type": "touch", "phase": "began", "x": 444, "y": 184},
    {"time": 4050, "type": "touch", "phase": "ended", "x": 444, "y": 184}]})";

// Nine seconds from noon of `day`: the script's taps open the pre-game screen, whose daily popup claims.
int run(const std::string& day, const std::string& documents, const std::string& script, std::string& output,
        const std::string& log, const std::string& limit = "--seconds 9") {
    return testing_support::runProgramLogged("TZ=Europe/Berlin " + kProgram,
                                             "--headless " + limit + " --clock " + day +
                                                 "T12:00:00 --documents " + documents + " --input " + script,
                                             output, log);
}

// How many times `text` is in `output`.
std::size_t times(const std::string& output, const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1))
        ++n;
    return n;
}

mv::TablePtr document(const std::string& documents, const std::string& name) {
    return game_run_rig::record(documents + "/" + name);
}

// What the player has: coins, gems, level, the daily streak, the revives bought and the equipped chopper.
std::string progress(const std::string& documents) {
    std::string out;
    if (const auto credits = document(documents, "MVCreditsFile.json"))
        out += "coins " + credits->get("kCreditSoftCurrency").toString() + ", gems " +
               credits->get("kCreditHardCurrency").toString();
    if (const auto settings = document(documents, "MVSettingsFile.json")) {
        const auto level = settings->table("kDefaultSaveLevelManager");
        const auto daily = settings->table("kDailyReward");
        out += ", level " + (level ? level->get("currentLevel").toString() : "none");
        out += ", daily " + (daily ? mv::json::encode(mv::Value(daily)) : "none");
    }
    if (const auto products = document(documents, "MVProductsFile.json")) {
        const auto upgrade = products->table("kProductRevive");
        out += ", revives " + (upgrade ? upgrade->get("purchaseCount").toString() : "none");
    }
    try {
        const auto db = platform::Database::openReadOnly(documents + "/saves.sqlite");
        const auto rows = db->query("SELECT equipped_vehicle FROM savedgames WHERE id = 1");
        out += ", chopper " + (rows.empty() ? "none" : rows[0]->get("equipped_vehicle").toString());
    } catch (const platform::DatabaseError& e) {
        out += std::string(", database ") + e.what();
    }
    return out;
}

// A later launch at level 10 with two revives bought, in `documents`; the script `script` of `logs`
// answers the first alert and opens the pre-game screen, whose daily popup claims.
void layOutALaterLaunch(const std::string& documents, const testing_support::TempDir& logs) {
    std::filesystem::create_directories(documents);
    ASSERT_TRUE(
        platform::files::write(documents + "/MVSettingsFile.json",
                               R"({"firstPlay": false, "kDefaultSaveLevelManager": {"currentLevel": 10,)"
                               R"( "experience": 0}})")
            .ok());
    ASSERT_TRUE(platform::files::write(documents + "/MVProductsFile.json",
                                       R"({"kProductRevive": {"purchaseCount": 2}})")
                    .ok());
    ASSERT_TRUE(platform::files::write(logs / "claim.json", kClaimScript).ok());
}

// Two files of the claim damaged together, the record of copies one of them: the claim's documents
// come back from one moment, so the same day's reward is not paid again, nor the next day's early.
TEST(RecoveryProgram, DocumentsOfOneClaimDamagedWithTheirCopiesComeBackFromOneMoment) {
    const testing_support::TempDir played, logs;
    layOutALaterLaunch(played.path(), logs);
    std::string output;
    ASSERT_EQ(run("2024-10-27", played.path(), logs / "claim.json", output, logs / "played.txt"), 0)
        << output;
    const std::string claimed = progress(played.path());
    ASSERT_NE(claimed.find(R"(coins 600, gems 1, level 10, daily {"active":false,"day":2}, revives 2)"),
              std::string::npos)
        << claimed << output;

    const char* const damaged[] = {"MVCreditsFile.json", "MVSettingsFile.json", "dailyrewardalarms.json"};
    const testing_support::TempDir copies;
    struct Run {
        std::string documents, output;
        std::future<int> exit;
    };
    std::vector<Run> runs;
    for (const char* file : damaged) {
        Run r;
        r.documents = copies / std::to_string(runs.size());
        std::filesystem::copy(played.path(), r.documents);
        for (const std::string& name : {std::string(file), std::string("MVTableToFile-copies.json")}) {
            const std::string text = platform::files::read(r.documents + "/" + name).value_or("");
            EXPECT_FALSE(text.empty()) << name;
            EXPECT_TRUE(
                platform::files::write(r.documents + "/" + name, text.substr(0, text.size() / 2)).ok());
        }
        runs.push_back(std::move(r));
    }
    for (Run& r : runs)
        r.exit = std::async(std::launch::async, [&r, &logs] {
            return run("2024-10-27", r.documents, logs / "claim.json", r.output, r.documents + ".txt");
        });
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(damaged[i]);
        EXPECT_EQ(runs[i].exit.get(), 0) << runs[i].output;
        EXPECT_EQ(progress(runs[i].documents), claimed) << runs[i].output;
        EXPECT_EQ(times(runs[i].output, "Saved data restored: "), 1u) << runs[i].output;
        EXPECT_NE(runs[i].output.find("Your coins and gems: restored from the copy of 27 Oct 2024 at "),
                  std::string::npos)
            << runs[i].output;
    }
}

// A start cut off after a restoration and before its alert was answered tells it again at the next start,
// and once answered never again.
TEST(RecoveryProgram, ARestorationNotYetToldIsToldAtTheNextStartAndOnlyOnce) {
    const testing_support::TempDir played, logs;
    layOutALaterLaunch(played.path(), logs);
    std::string output;
    ASSERT_EQ(run("2024-10-27", played.path(), logs / "claim.json", output, logs / "played.txt"), 0)
        << output;
    const std::string credits = platform::files::read(played / "MVCreditsFile.json").value_or("");
    ASSERT_TRUE(platform::files::write(played / "MVCreditsFile.json", credits.substr(0, 7)).ok());
    // Over before the player answers the alert (at 2.5 s).
    ASSERT_EQ(run("2024-10-27", played.path(), logs / "claim.json", output, logs / "cut.txt", "--seconds 1"),
              0);
    EXPECT_EQ(times(output, "Saved data restored: "), 1u) << output;
    ASSERT_EQ(run("2024-10-27", played.path(), logs / "claim.json", output, logs / "told.txt"), 0);
    EXPECT_EQ(times(output, "Saved data restored: "), 1u) << output;
    EXPECT_NE(output.find("Your coins and gems: restored from the copy of "), std::string::npos) << output;
    ASSERT_EQ(run("2024-10-27", played.path(), logs / "claim.json", output, logs / "after.txt"), 0);
    EXPECT_EQ(output.find("Saved data"), std::string::npos) << output;
    EXPECT_NE(progress(played.path()).find("coins 600"), std::string::npos) << progress(played.path());
}

// A balance a removal took below zero is a balance, kept as it is without a word.
TEST(RecoveryProgram, ANegativeBalanceIsKeptWithoutAWord) {
    const testing_support::TempDir played, logs;
    layOutALaterLaunch(played.path(), logs);
    ASSERT_TRUE(platform::files::write(played / "MVCreditsFile.json",
                                       R"({"kCreditSoftCurrency": -20, "kCreditHardCurrency": 1})")
                    .ok());
    std::string output;
    ASSERT_EQ(run("2024-10-27", played.path(), logs / "claim.json", output, logs / "played.txt"), 0)
        << output;
    EXPECT_EQ(output.find("Saved data"), std::string::npos) << output;
    EXPECT_NE(progress(played.path()).find("coins 80, gems 1"), std::string::npos) << progress(played.path());
    EXPECT_FALSE(platform::files::exists(played / "MVCreditsFile.json-damaged-1"));
}

TEST(RecoveryProgram, EachDamagedSaveComesBackFromItsLastGoodCopyAndTheDailyRewardIsNotPaidAgain) {
    const testing_support::TempDir played, logs;
    // A later launch at level 10 with two revives bought; its claim pays day 1 on the pre-game screen.
    ASSERT_TRUE(
        platform::files::write(played / "MVSettingsFile.json",
                               R"({"firstPlay": false, "kDefaultSaveLevelManager": {"currentLevel": 10,)"
                               R"( "experience": 0}})")
            .ok());
    ASSERT_TRUE(
        platform::files::write(played / "MVProductsFile.json", R"({"kProductRevive": {"purchaseCount": 2}})")
            .ok());
    // The alert is answered with "1" as soon as it can be up; the taps come after it.
    const std::string script = logs / "claim.json";
    ASSERT_TRUE(platform::files::write(script, kClaimScript).ok());
    std::string output;
    ASSERT_EQ(run("2024-10-27", played.path(), script, output, logs / "played.txt"), 0) << output;
    const std::string claimed = progress(played.path());
    ASSERT_NE(claimed.find(R"(coins 600, gems 1, level 10, daily {"active":false,"day":2}, revives 2)"),
              std::string::npos)
        << claimed << output;

    // The next day each damaged copy of that folder must end as the undamaged one does: day 2 paid once,
    // not day 1 again, and the taps reached the screen past the alert.
    struct Case {
        const char* file;
        bool pageTwo;  // the database's second page overwritten, its header left whole
        const char* told;
        const char* text = nullptr;  // what the file is replaced with, else cut to 7 bytes
    } cases[] = {
        {"", false, nullptr},
        {"MVCreditsFile.json", false, "Your coins and gems: restored from the copy of "},
        {"MVProductsFile.json", false, "Your upgrades and purchases: restored from the copy of "},
        {"MVSettingsFile.json", false, "Your level, daily reward and settings: restored from the copy of "},
        {"saves.sqlite", false, "Your choppers and weapons: restored from the copy of "},
        {"saves.sqlite", true, "Your choppers and weapons: restored from the copy of "},
        {"MVCreditsFile.json", false, "Your coins and gems: restored from the copy of ", "{}"},
        {"MVSettingsFile.json", false, "Your level, daily reward and settings: restored from the copy of ",
         "{}"}};
    const testing_support::TempDir copies;
    struct Run {
        std::string documents, damaged, output;
        std::future<int> exit;
    };
    std::vector<Run> runs;
    for (const Case& c : cases) {
        Run r;
        r.documents = copies / std::to_string(runs.size());
        std::filesystem::copy(played.path(), r.documents);
        if (*c.file) {
            const std::string file = r.documents + "/" + c.file;
            if (c.pageTwo) {
                r.damaged = platform::files::read(file).value_or("");
                EXPECT_GE(r.damaged.size(), 8192u);
                std::mt19937 random(7);
                for (std::size_t i = 4096; i < 8192 && i < r.damaged.size(); ++i)
                    r.damaged[i] = static_cast<char>(random());
            } else if (c.text) {
                r.damaged = c.text;
            } else {
                r.damaged = platform::files::read(file).value_or("").substr(0, 7);
            }
            EXPECT_TRUE(platform::files::write(file, r.damaged).ok());
        }
        runs.push_back(std::move(r));
    }
    for (Run& r : runs)
        r.exit = std::async(std::launch::async, [&r, &script] {
            return run("2024-10-28", r.documents, script, r.output, r.documents + ".txt");
        });
    for (Run& r : runs)
        EXPECT_EQ(r.exit.get(), 0) << r.output;

    const std::string expected = progress(runs[0].documents);
    EXPECT_NE(expected.find(R"(daily {"active":false,"day":3})"), std::string::npos) << expected;
    EXPECT_EQ(runs[0].output.find("Saved data"), std::string::npos) << runs[0].output;
    for (std::size_t i = 1; i < runs.size(); ++i) {
        const Case& c = cases[i];
        const std::string file = runs[i].documents + "/" + c.file;
        EXPECT_EQ(progress(runs[i].documents), expected) << c.file << "\n" << runs[i].output;
        EXPECT_EQ(platform::files::read(file + "-damaged-1").value_or("?"), runs[i].damaged) << c.file;
        EXPECT_NE(runs[i].output.find(c.told), std::string::npos) << c.file << "\n" << runs[i].output;
    }
}

}  // namespace
