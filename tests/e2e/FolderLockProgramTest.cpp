// One program per documents folder, with real processes: a second start on a folder in use leaves it
// as it is and says why; other folders run beside it; a killed holder keeps no one out.

#include "support/Picture.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

const std::string kProgram = ZAVRU_BINARY_DIR "/apps/zavru/zavru";
const std::string kGallery = ZAVRU_BINARY_DIR "/tools/gallery/zavru-gallery";

// Every file under `root` by its relative path, with its bytes.
std::map<std::string, std::string> filesUnder(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[std::filesystem::relative(entry.path(), root).string()].assign(
            std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// The program started in the background, its output into `log`; killed at the end if still running.
class Background {
public:
    Background(const std::vector<std::string>& args, const std::string& log) {
        std::vector<char*> argv{const_cast<char*>(kProgram.c_str())};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        if (posix_spawn(&pid_, kProgram.c_str(), &files, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&files);
    }
    ~Background() { kill(); }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    bool started() const { return pid_ > 0; }
    bool running() {
        int status = 0;
        return pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0;
    }
    void signal(int number) const { ::kill(pid_, number); }
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// Waits until the program's start-up has written its settings into `documents`; false when it ended.
bool startedUp(Background& program, const std::string& documents) {
    for (int i = 0; i < 1200 && !std::filesystem::exists(documents + "/MVSettingsFile.json"); ++i) {
        if (!program.running()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::filesystem::exists(documents + "/MVSettingsFile.json");
}

TEST(FolderLockProgram, ASecondProgramOnAFolderInUseLeavesItAndSaysSo) {
    const testing_support::TempDir dir;
    const std::string documents = dir / "D";
    Background first({"--headless", "--documents", documents}, dir / "first.txt");
    Background beside({"--headless", "--documents", dir / "E"}, dir / "beside.txt");
    ASSERT_TRUE(first.started() && beside.started());
    ASSERT_TRUE(startedUp(first, documents));
    ASSERT_TRUE(startedUp(beside, dir / "E")) << "another folder's program runs beside the first";
    beside.kill();
    // Stopped, the first holds the folder still and writes nothing, so any change is the second one's.
    first.signal(SIGSTOP);
    const auto before = filesUnder(documents);

    const std::string line =
        "zavru: another copy of zavru is already running with the saves in " + documents + "\n";
    struct Case {
        const char* what;
        std::string command;
    };
    const std::string script = dir / "answer.json";
    std::ofstream(script) << R"([{"frame": 20, "type": "key", "phase": "down", "keyName": "1"}])";
    const Case cases[] = {
        {"headless", kProgram + " --headless --seconds 30 --documents " + documents},
        {"the gallery", kGallery + " --headless --frames 30 --documents " + documents},
        // A window on SDL's offscreen driver: the alert first, answered by the script's key.
        {"windowed", "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 " + kProgram +
                         " --size 480x320 --frames 200 --documents " + documents + " --input " + script +
                         " --screenshot-every 10 " + (dir / "shots")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(first.running()) << "the first program ended: " << [&] {
            std::ifstream in(dir / "first.txt");
            return std::string(std::istreambuf_iterator<char>(in), {});
        }();
        std::string output;
        EXPECT_EQ(testing_support::runProgram(c.command, "", output, dir), 1) << output;
        EXPECT_EQ(output, line);
        EXPECT_EQ(filesUnder(documents), before) << "the folder in use is left as it was";
    }
    // The windowed one showed its alert before it ended: the middle of its tenth frame is no longer
    // the empty black stage.
    const testing_support::Picture alert(dir / "shots/frame-000010.png");
    ASSERT_NE(alert.surface, nullptr);
    const int w = alert.surface->w, h = alert.surface->h;
    EXPECT_GT(alert.count(w / 4, h / 4, 3 * w / 4, 3 * h / 4,
                          [](SDL_Color c) { return c.r > 40 || c.g > 40 || c.b > 40; }),
              w * h / 40);

    first.kill();  // SIGKILL: no exit event, no clean-up; the kernel drops the lock
    std::string output;
    EXPECT_EQ(
        testing_support::runProgram(kProgram, "--headless --frames 1 --documents " + documents, output, dir),
        0)
        << output;
}

}  // namespace
