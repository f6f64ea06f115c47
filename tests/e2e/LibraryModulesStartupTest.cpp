// The start-up's further library modules, in a real headless run: all of them are found, none of
// them writes a log, asks a host or shows an offer in this release build.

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

TEST(LibraryModulesStartup, FiveFramesFindEveryFurtherModuleAndWriteNoLog) {
    const testing_support::TempDir documents, logs;
    const std::string log = logs / "output.txt";
    const std::string command =
        kProgram + " --headless --frames 5 --documents " + documents.path() + " >" + log + " 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(log);
    const std::string output(std::istreambuf_iterator<char>(in), {});
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    for (const char* module :
         {"mvlibrary.MVLogger", "mvlibrary.MVDebug", "mvlibrary.MVCache", "mvlibrary.MVPromo",
          "mvlibrary.MVTrialsManager", "mvlibrary.MVRemoteIAP", "MVRemoteIAPConfig"}) {
        EXPECT_EQ(output.find(module), std::string::npos) << module << "\n" << output;
    }
    EXPECT_FALSE(platform::files::exists(documents / "log.txt")) << "the release logger is silent";
    EXPECT_FALSE(platform::files::exists(documents / "MVPromo.json")) << "no promotion was shown";
}

}  // namespace
