#include "platform/core/Json.h"
#include "platform/io/Files.h"
#include "support/Picture.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const std::string kProgram = ZAVRU_BINARY_DIR "/apps/zavru/zavru";

// Runs the built program with `args`; answers its exit code, its output in `output`.
int run(const std::string& args, std::string& output, const testing_support::TempDir& dir) {
    return testing_support::runProgram(kProgram, args, output, dir);
}

TEST(Program, HeadlessRunWritesTheLastFrameAtTheChosenSize) {
    testing_support::TempDir dir;
    std::string output;
    const std::string shot = dir / "out.png";
    ASSERT_EQ(run("--headless --frames 120 --size 960x640 --screenshot " + shot, output, dir), 0) << output;
    const testing_support::Picture png(shot);
    ASSERT_NE(png.surface, nullptr) << output;
    EXPECT_EQ(png.surface->w, 960);
    EXPECT_EQ(png.surface->h, 640);
}

// The revive script's taps start the game, page through the tutorial and begin the run before frame
// 480, so the item catalogue and every table of the run have been read by then.
TEST(Program, AStartIntoTheRunSaysTheMissingTagManagerOnceAndNothingOfTheControls) {
    testing_support::TempDir dir;
    std::string output;
    ASSERT_EQ(run("--headless --frames 480 --documents " + (dir / "docs") +
                      " --input " ZAVRU_SOURCE_DIR "/tests/e2e/scripts/revive.json",
                  output, dir),
              0)
        << output;
    std::istringstream lines(output);
    int missing = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line == "Vexa Enterprise: MVNTagsManager missing.") ++missing;
        EXPECT_EQ(line.find("controls"), std::string::npos) << line;
    }
    EXPECT_EQ(missing, 1) << output;
}

TEST(Program, AnInputScriptTapsTheHomeScreensSettingsButton) {
    testing_support::TempDir dir;
    std::ofstream(dir / "tap.json") << R"([
        {"frame": 30, "type": "touch", "phase": "began", "x": 28, "y": 28},
        {"frame": 31, "type": "touch", "phase": "ended", "x": 28, "y": 28},
        {"frame": 90, "type": "system", "name": "applicationExit"}
    ])";
    std::string output;
    const std::string shot = dir / "tap.png";
    ASSERT_EQ(run("--headless --documents " + (dir / "docs") + " --input " + (dir / "tap.json") +
                      " --size 480x320 --screenshot " + shot,
                  output, dir),
              0)
        << output;
    const testing_support::Picture png(shot);
    ASSERT_NE(png.surface, nullptr);
    // The settings box's dark filling now covers the middle of the screen, where the home shows sky.
    const SDL_Color c = png.at(240, 200);
    EXPECT_LT(c.b, 100) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_LT(c.r, 100);
}

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Headless frames are drawn only when a screenshot is due; every way of taking one shows the same
// picture of the same frame.
TEST(Program, ScreenshotsOfAHeadlessRunAgreeWhicheverWayTheyAreTaken) {
    testing_support::TempDir dir;
    std::string output;
    const std::string every = dir / "every";
    ASSERT_EQ(run("--headless --seed 7 --frames 200 --size 480x320 --documents " + (dir / "docs1") +
                      " --screenshot-every 100 " + every + " --screenshot " + (dir / "last.png"),
                  output, dir),
              0)
        << output;
    ASSERT_EQ(run("--headless --seed 7 --frames 100 --size 480x320 --documents " + (dir / "docs2") +
                      " --screenshot " + (dir / "at100.png"),
                  output, dir),
              0)
        << output;
    const std::string at100 = bytesOf(every + "/frame-000100.png"),
                      at200 = bytesOf(every + "/frame-000200.png");
    ASSERT_FALSE(at100.empty());
    ASSERT_FALSE(at200.empty());
    EXPECT_TRUE(at200 == bytesOf(dir / "last.png")) << "the last frame, written twice";
    EXPECT_TRUE(at100 == bytesOf(dir / "at100.png")) << "frame 100 of two runs";
    EXPECT_FALSE(at100 == at200) << "the title moves, so a stale picture would show";
}

TEST(Program, FlagsAnswerHelpVersionAndErrors) {
    testing_support::TempDir dir;
    std::string output;
    EXPECT_EQ(run("--version", output, dir), 0);
    EXPECT_EQ(output.rfind("zavru ", 0), 0u) << output;
    EXPECT_EQ(run("--help", output, dir), 0);
    EXPECT_NE(output.find("--screenshot-every N DIR"), std::string::npos);
    EXPECT_EQ(run("--frobnicate", output, dir), 2);
    EXPECT_EQ(output, "zavru: unknown option '--frobnicate'\nTry 'zavru --help'.\n");
    EXPECT_EQ(run("--headless --input " + (dir / "missing.json"), output, dir), 2);
    EXPECT_NE(output.find("cannot read"), std::string::npos) << output;
    EXPECT_NE(output.find("\nTry 'zavru --help'.\n"), std::string::npos) << output;
}

// A script that cannot be played is a bad value like any other: said, with the hint, exit 2.
TEST(Program, ABadInputScriptIsABadValue) {
    testing_support::TempDir dir;
    {
        std::ofstream(dir / "notjson.json") << "{\"events\": [";
        std::ofstream(dir / "shape.json") << R"({"events": [{"time": 0, "type": "jump"}]})";
        std::ofstream(dir / "never.json")
            << R"([{"time": 1e300, "type": "system", "name": "applicationExit"}])";
        std::ofstream big(dir / "big.json", std::ios::binary);
        big << '[' << std::string(17 << 20, ' ') << ']';
        // A whole script, then a NUL byte and more: the script is the whole text or nothing.
        std::ofstream(dir / "nul-object.json", std::ios::binary) << std::string("{\"events\":[]}\0junk", 18);
        std::ofstream(dir / "nul-list.json", std::ios::binary) << std::string("[]\0[[[", 6);
    }
    const std::pair<std::string, std::string> cases[] = {
        {"notjson.json", "not JSON"},
        {"shape.json", "event 1: type must be"},
        {"never.json", "is beyond"},
        {"big.json", "larger than 16 MB"},
        {"nul-object.json", "not JSON"},
        {"nul-list.json", "not JSON"},
        {"", "is a folder"},
    };
    for (const auto& [file, message] : cases) {
        std::string output;
        EXPECT_EQ(run("--headless --input " + (dir / file), output, dir), 2) << file << ": " << output;
        EXPECT_EQ(output.rfind("zavru: --input " + (dir / file) + ": ", 0), 0u) << output;
        EXPECT_NE(output.find(message), std::string::npos) << output;
        EXPECT_NE(output.find("\nTry 'zavru --help'.\n"), std::string::npos) << output;
    }
}

// The program, started in the background with `args`: its output goes to `log`. The signals it is
// sent take their default action unless it says otherwise (a background job may inherit SIGINT ignored).
class Running {
public:
    Running(const std::vector<std::string>& args, const std::string& log,
            const std::vector<std::string>& env) {
        std::vector<char*> argv{const_cast<char*>(kProgram.c_str())};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<std::string> environment = env;
        for (char** e = environ; *e; ++e)
            environment.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t defaults, none;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGTERM);
        sigaddset(&defaults, SIGINT);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        if (posix_spawn(&pid_, kProgram.c_str(), &files, &attr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attr);
    }
    ~Running() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    bool started() const { return pid_ > 0; }
    void signal(int number) const { kill(pid_, number); }
    // Whether it ended within `seconds`; its wait status in `status`.
    bool endsWithin(int seconds, int& status) {
        for (int i = 0; i < seconds * 20; ++i) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) return ended_ = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
};

struct StopCase {
    const char* name;
    int signal;
    bool headless;
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgramStops : public testing::TestWithParam<StopCase> {};

// Sent SIGTERM or SIGINT, a run ends as a closed window ends it: the exit event runs, and with it the
// settings are written again (removed here first, so that only the exit can have written them).
TEST_P(ProgramStops, OnASignalItEndsAsAClosedWindowDoes) {
    const StopCase c = GetParam();
    testing_support::TempDir dir;
    const std::string documents = dir / "documents";
    const std::string settings = documents + "/MVSettingsFile.json";
    std::vector<std::string> args{"--documents", documents, "--size", "96x64"};
    std::vector<std::string> env;
    if (c.headless) {
        args.emplace_back("--headless");  // no limit: only the signal ends it
    } else {
        // A window on SDL's offscreen driver, standing in for a display. That driver's libraries
        // keep allocations past their unloading, which the leak checker would count against us.
        env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"};
    }
    Running program(args, dir / "output.txt", env);
    ASSERT_TRUE(program.started());
    auto output = [&] {
        std::ifstream in(dir / "output.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The start-up writes the settings; then the run is under way.
    int status = 0;
    for (int i = 0; i < 1200 && !std::filesystem::exists(settings); ++i) {
        ASSERT_FALSE(program.endsWithin(0, status)) << output();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(std::filesystem::exists(settings)) << output();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // into the frames
    std::filesystem::remove(settings);

    program.signal(c.signal);
    ASSERT_TRUE(program.endsWithin(10, status)) << "still running; " << output();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "; " << output();
    EXPECT_EQ(WEXITSTATUS(status), 0) << output();
    ASSERT_TRUE(std::filesystem::exists(settings)) << output();
    // Every document left is whole JSON.
    for (const auto& entry : std::filesystem::directory_iterator(documents)) {
        if (entry.path().extension() != ".json") continue;
        const auto text = platform::files::read(entry.path().string());
        ASSERT_TRUE(text.has_value()) << entry.path();
        const auto doc = mv::json::decode(*text);
        EXPECT_TRUE(doc && doc->isTable()) << entry.path() << ": " << *text;
    }
}

INSTANTIATE_TEST_SUITE_P(Program, ProgramStops,
                         testing::Values(StopCase{"HeadlessTerm", SIGTERM, true},
                                         StopCase{"HeadlessInterrupt", SIGINT, true},
                                         StopCase{"WindowTerm", SIGTERM, false},
                                         StopCase{"WindowInterrupt", SIGINT, false}),
                         [](const testing::TestParamInfo<StopCase>& info) { return info.param.name; });

}  // namespace
