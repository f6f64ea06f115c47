// A start that cannot go on says so once, in the program's own words, and exits with code 1: nothing
// from the window layer before it, no screen after it.

#include "support/RunProgram.h"
#include "support/TempDir.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/mount.h>

namespace {

const std::string kProgram = ZAVRU_BINARY_DIR "/apps/zavru/zavru";
// No display of any kind to reach, and no driver asked for.
const std::string kNoDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER ";
const std::string kNoWindow =
    "zavru: cannot open a window: no display (run with --headless, or set DISPLAY)\n";

TEST(StartRefusalProgram, SaysWhyOnceAndStopsWithCodeOne) {
    const testing_support::TempDir dir;
    { std::ofstream(dir / "file") << "not a folder"; }
    const std::string underFile = dir / "file/saves";
    const std::string cannotKeep = "zavru: the saves cannot be kept in " + underFile + ": Not a directory\n";
    const struct {
        std::string name, command, output;
    } cases[] = {
        {"windowed, no display", kNoDisplay + kProgram + " --frames 5", kNoWindow},
        {"headless, documents under a file", kProgram + " --headless --frames 5 --documents " + underFile,
         cannotKeep},
        {"headless, the variable under a file",
         "ZAVRU_DOCUMENTS=" + underFile + " " + kProgram + " --headless --frames 5", cannotKeep},
        {"windowed, documents under a file",
         "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + kProgram + " --frames 5 --documents " + underFile,
         cannotKeep},
        {"windowed, no display, documents under a file",
         kNoDisplay + kProgram + " --frames 5 --documents " + underFile, kNoWindow + cannotKeep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string output;
        EXPECT_EQ(testing_support::runProgram(c.command, "", output, dir), 1);
        EXPECT_EQ(output, c.output);
    }
    std::string kept;
    {
        std::ifstream in(dir / "file");
        std::getline(in, kept);
    }
    EXPECT_EQ(kept, "not a folder") << "the file in the way is left as it was";
}

TEST(StartRefusalProgram, AFolderOnADiskThatRefusesWritesIsToldAsOneThatCannotBeUsed) {
    // A disk with an inode for its folder and one for the lock of an earlier launch, and none for a save:
    // the permissions allow writing, the disk refuses it, as one the kernel made read-only after an error.
    const testing_support::TempDir dir;
    const std::string disk = dir / "disk";
    std::filesystem::create_directories(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m,nr_inodes=2,mode=0700") != 0)
        GTEST_SKIP() << "a tmpfs cannot be mounted here (" << std::strerror(errno)
                     << "); this test needs root";
    { std::ofstream(disk + "/zavru.lock"); }
    std::string output;
    const int exit =
        testing_support::runProgram(kProgram + " --headless --frames 5 --documents " + disk, "", output, dir);
    const auto left = std::distance(std::filesystem::directory_iterator(disk), {});
    ::umount2(disk.c_str(), MNT_DETACH);
    EXPECT_EQ(exit, 1);
    EXPECT_EQ(output, "zavru: the saves cannot be kept in " + disk + ": No space left on device\n");
    EXPECT_EQ(left, 1) << "nothing but the lock";
}

}  // namespace
