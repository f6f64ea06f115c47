/*
 * Each test starts the built program headless as a child process and judges it by what it leaves
 * behind: its exit status, its printed text, and the JSON files in its documents folder. The run
 * helper blocks until the child has ended, so the readers that follow it see finished files. State
 * passes from one run to the next only through the documents folder, which is why tests of "once"
 * behaviour run twice on the same one. Tests that need a service start a loopback server in the
 * test process and pass its port in the arguments.
 */
#include "platform/core/Json.h"
#include "platform/io/Files.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

const std::string kProgram = ZAVRU_BINARY_DIR "/apps/zavru/zavru";

int run(const std::string& env, const std::string& args, std::string& output,
        const testing_support::TempDir& dir) {
    // One log per temporary directory, rewritten by each run, so `output` holds the text of the
    // latest run alone.
    const std::string log = dir / "output.txt";
    // The shell reads `env` as an assignment in front of the command, so it holds for this child
    // only. The order of the redirections matters: stderr is joined after stdout already points at
    // the log, so both land there.
    const int status = std::system((env + " " + kProgram + " " + args + " >" + log + " 2>&1").c_str());
    std::ifstream in(log);
    output.assign(std::istreambuf_iterator<char>(in), {});
    // An end that is not a normal exit gives -1, which cannot pass for the 0 the tests ask for.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Decodes one JSON document per line and drops lines that do not decode to a table. A file that
// cannot be opened gives an empty list.
std::vector<mv::TablePtr> lines(const std::string& path) {
    std::vector<mv::TablePtr> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const auto v = mv::json::decode(line);
        if (v && v->isTable()) out.push_back(v->table());
    }
    return out;
}

// Arguments count from 1, so three of them must be present before the category, action and label
// are compared.
int installHits(const std::vector<mv::TablePtr>& hits) {
    int n = 0;
    for (const auto& h : hits) {
        const mv::TablePtr a = h->table("args");
        if (h->string("op") == "sendEventHit" && a && a->length() >= 3 &&
            a->get(1) == mv::Value("MV-General") && a->get(2) == mv::Value("Install") &&
            a->get(3) == mv::Value("Google"))
            ++n;
    }
    return n;
}

// A missing file, text that does not decode, or a document that is not a table gives a default
// value, so a comparison with true fails instead of crashing.
mv::Value setting(const std::string& docs, const char* key) {
    const auto text = platform::files::read(docs + "/MVSettingsFile.json");
    const auto doc = text ? mv::json::decode(*text) : std::nullopt;
    return doc && doc->isTable() ? doc->table()->get(key) : mv::Value();
}

TEST(ServicesProgram, TheInstallationIsLoggedOnceAndNoRegistrationAddressIsKnown) {
    testing_support::TempDir dir;
    const std::string docs = dir / "D";
    const std::string args =
        "--headless --seconds 2 --documents " + docs + " --analytics-log " + docs + "/hits.jsonl";
    std::string output;
    ASSERT_EQ(run("ZAVRU_SERVICE_URL=", args, output, dir), 0) << output;
    EXPECT_EQ(installHits(lines(docs + "/hits.jsonl")), 1) << output;
    EXPECT_EQ(setting(docs, "kLoggedInstall"), mv::Value(true));
    EXPECT_NE(output.find("WARNING : MVRegister : register - no url found!"), std::string::npos) << output;
    ASSERT_EQ(run("ZAVRU_SERVICE_URL=", args, output, dir), 0) << output;
    // Still 1, not 0: the log keeps the first run's hit, and the second run on the same documents
    // finds the installation already logged.
    EXPECT_EQ(installHits(lines(docs + "/hits.jsonl")), 1) << "a second run adds none";
}

TEST(ServicesProgram, TheServiceHostGivesTheSampleRateAndTakesOneRegistration) {
    testing_support::LoopbackServer server;
    server.on("/json/zavru.json", {.status = 200, .body = R"({"sampleRate": 10})"});
    server.on("/zavruand-register", {.status = 200, .body = "registered"});
    testing_support::TempDir dir;
    const std::string docs = dir / "D";
    // Headless, each answer reaches the game in the frame after its request (that frame waits for it).
    const std::string args = "--headless --seconds 300 --documents " + docs + " --analytics-log " + docs +
                             "/hits.jsonl --service-url http://127.0.0.1:" + std::to_string(server.port());
    std::string output;
    ASSERT_EQ(run("", args, output, dir), 0) << output;
    bool rate = false;
    for (const auto& h : lines(docs + "/hits.jsonl"))
        rate |= h->string("op") == "setSampleRate" && h->table("args")->get(1) == mv::Value(10);
    EXPECT_TRUE(rate) << output;
    EXPECT_EQ(setting(docs, "kMVRegistered"), mv::Value(true)) << output;
    ASSERT_EQ(run("", args, output, dir), 0) << output;
    // The server outlives both runs and keeps their requests together, so a total of 1 covers the
    // pair.
    int registrations = 0;
    for (const auto& r : server.requests())
        registrations += r.path == "/zavruand-register";
    EXPECT_EQ(registrations, 1) << "the next run sends no registration request";
}

TEST(ServicesProgram, ASettingsBodyWithMoreAfterItsObjectIsNotApplied) {
    testing_support::LoopbackServer server;
    // The length is given because a string built from the bare literal would end at the NUL,
    // leaving valid JSON. The object takes 18 bytes, the NUL 1 and the tail 4, which makes 23.
    server.on("/json/zavru.json", {.status = 200, .body = std::string("{\"sampleRate\": 10}\0junk", 23)});
    server.on("/zavruand-register", {.status = 200, .body = "registered"});
    testing_support::TempDir dir;
    const std::string docs = dir / "D";
    const std::string args = "--headless --seconds 300 --documents " + docs + " --analytics-log " + docs +
                             "/hits.jsonl --service-url http://127.0.0.1:" + std::to_string(server.port());
    std::string output;
    ASSERT_EQ(run("", args, output, dir), 0) << output;
    // The answers came within the run: the registration's was taken.
    EXPECT_EQ(setting(docs, "kMVRegistered"), mv::Value(true)) << output;
    for (const auto& h : lines(docs + "/hits.jsonl"))
        EXPECT_NE(h->string("op"), "setSampleRate")
            << "no rate, not even the default, from a body that is not JSON";
}

TEST(ServicesProgram, ExitAtNightSchedulesTheThreeRemindersByBerlinTime) {
    testing_support::TempDir dir;
    const std::string script = dir / "exit.json";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the program reads it. The arguments below set no run length; the exit event at frame
    // 30 ends the run.
    std::ofstream(script) << R"([{"frame": 30, "type": "system", "name": "applicationExit"}])";
    for (const bool enabled : {true, false}) {
        const std::string docs = dir / (enabled ? "on" : "off");
        // The switch must be in the settings file before the program starts, so this pass makes
        // its documents folder itself.
        if (!enabled) {
            std::filesystem::create_directories(docs);
            std::ofstream(docs + "/MVSettingsFile.json") << R"({"kMVLocalNotificationsEnabled": false})";
        }
        std::string output;
        ASSERT_EQ(run("TZ=Europe/Berlin",
                      "--headless --clock 2024-06-01T21:30:00 --input " + script + " --documents " + docs,
                      output, dir),
                  0)
            << output;
        const auto text = platform::files::read(docs + "/local-notifications.json");
        const auto doc = text ? mv::json::decode(*text) : std::nullopt;
        std::vector<std::pair<double, std::string>> due;
        if (doc && doc->isTable()) {
            // Takes the reminders either under "pending" or as the top-level table itself.
            const mv::TablePtr list =
                doc->table()->table("pending") ? doc->table()->table("pending") : doc->table();
            for (const mv::Value& n : list->items())
                if (n.isTable()) due.emplace_back(n.table()->number("fireAt"), n.table()->string("alert"));
        }
        if (!enabled) {
            // No file and an empty list both count as nothing scheduled.
            EXPECT_TRUE(due.empty()) << text.value_or("no file");
            continue;
        }
        ASSERT_EQ(due.size(), 3u) << (text ? *text : "no file");
        // Times are Unix seconds. In Berlin summer time, two hours ahead of UTC, they are 8 June
        // 07:00, 2 June 07:00 and 2 June 22:00: 1717304400 is 05:00 UTC on 2 June, for instance.
        const std::pair<double, std::string> expected[] = {
            {1717822800, "Come and play ZAVRU!"},
            {1717304400, "You're due a visit to our HQ today. Don't miss your reward!"},
            {1717358400, "Attention, soldier! You still haven't claimed your daily reward!"},
        };
        // Matches by text and time within a second, in whatever order the file lists them. The
        // three texts differ, so with exactly three entries each must match a different one and
        // none is left over.
        for (const auto& [at, alert] : expected) {
            bool found = false;
            for (const auto& [fireAt, a] : due)
                found |= a == alert && std::fabs(fireAt - at) <= 1;
            EXPECT_TRUE(found) << alert << " at " << at << "\n" << text.value_or("no file");
        }
    }
}

}  // namespace
