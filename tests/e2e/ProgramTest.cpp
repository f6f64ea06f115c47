#include "support/TempDir.h"

#include <SDL_image.h>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace {

const std::string kProgram = ZAVRU_BINARY_DIR "/apps/zavru/zavru";

// Runs the built program with `args`; answers its exit code, its output in `output`.
int run(const std::string& args, std::string& output, const testing_support::TempDir& dir) {
    const std::string log = dir / "output.txt";
    const int status = std::system((kProgram + " " + args + " >" + log + " 2>&1").c_str());
    std::ifstream in(log);
    output.assign(std::istreambuf_iterator<char>(in), {});
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Program, HeadlessRunWritesTheLastFrameAtTheChosenSize) {
    testing_support::TempDir dir;
    std::string output;
    const std::string shot = dir / "out.png";
    ASSERT_EQ(run("--headless --frames 120 --size 960x640 --screenshot " + shot, output, dir), 0) << output;
    SDL_Surface* png = IMG_Load(shot.c_str());
    ASSERT_NE(png, nullptr) << output;
    EXPECT_EQ(png->w, 960);
    EXPECT_EQ(png->h, 640);
    SDL_FreeSurface(png);
}

TEST(Program, AnInputScriptDragsTheDemoChopper) {
    testing_support::TempDir dir;
    std::ofstream(dir / "drag.json") << R"([
        {"frame": 2, "type": "touch", "phase": "began", "x": 240, "y": 150},
        {"frame": 3, "type": "touch", "phase": "moved", "x": 100, "y": 100},
        {"frame": 4, "type": "touch", "phase": "ended", "x": 100, "y": 100},
        {"frame": 6, "type": "system", "name": "applicationExit"}
    ])";
    std::string output;
    const std::string shot = dir / "drag.png";
    ASSERT_EQ(run("--headless --input " + (dir / "drag.json") + " --size 480x320 --screenshot " + shot,
                  output, dir),
              0)
        << output;
    SDL_Surface* png = IMG_Load(shot.c_str());
    ASSERT_NE(png, nullptr);
    auto rgb = [&](int x, int y) {
        Uint8 r, g, b;
        SDL_GetRGB(*reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(png->pixels) + y * png->pitch +
                                                    x * png->format->BytesPerPixel),
                   png->format, &r, &g, &b);
        return (r << 16) | (g << 8) | b;
    };
    // The chopper's orange cabin is now right of (100, 100), and no longer at its old place.
    const int orange = rgb(105, 104), sky = rgb(250, 152);
    EXPECT_GT((orange >> 16) & 0xff, 200) << std::hex << orange;
    EXPECT_LT(orange & 0xff, 100) << std::hex << orange;
    EXPECT_GT(sky & 0xff, 200) << std::hex << sky;
    SDL_FreeSurface(png);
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
    ASSERT_EQ(run("--headless --frames 200 --size 480x320 --documents " + (dir / "docs1") +
                      " --screenshot-every 100 " + every + " --screenshot " + (dir / "last.png"),
                  output, dir),
              0)
        << output;
    ASSERT_EQ(run("--headless --frames 100 --size 480x320 --documents " + (dir / "docs2") + " --screenshot " +
                      (dir / "at100.png"),
                  output, dir),
              0)
        << output;
    const std::string at100 = bytesOf(every + "/frame-000100.png"),
                      at200 = bytesOf(every + "/frame-000200.png");
    ASSERT_FALSE(at100.empty());
    ASSERT_FALSE(at200.empty());
    EXPECT_TRUE(at200 == bytesOf(dir / "last.png")) << "the last frame, written twice";
    EXPECT_TRUE(at100 == bytesOf(dir / "at100.png")) << "frame 100 of two runs";
    EXPECT_FALSE(at100 == at200) << "the demo's clock moves, so a stale picture would show";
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
    EXPECT_EQ(run("--headless --input " + (dir / "missing.json"), output, dir), 1);
    EXPECT_NE(output.find("cannot read"), std::string::npos) << output;
}

}  // namespace
