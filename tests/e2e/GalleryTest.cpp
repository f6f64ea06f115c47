#include "support/Picture.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

const std::string kGallery = ZAVRU_BINARY_DIR "/tools/gallery/zavru-gallery";

int run(const std::string& args, std::string& output, const testing_support::TempDir& dir) {
    return testing_support::runProgram(kGallery, args, output, dir);
}

using testing_support::Picture;

bool black(SDL_Color c) {
    return c.r < 8 && c.g < 8 && c.b < 8;
}
bool light(SDL_Color c) {
    return c.r > 150 && c.g > 150 && c.b > 150;
}

// The committed script opens page 2 with its number key; the picture is checked at chosen pixels
// (content units are 2 pixels at 960 × 640).
TEST(Gallery, TheTextsPageShowsItsTextsImagesTilesAndGradient) {
    testing_support::TempDir dir;
    std::string output;
    const std::string shot = dir / "texts.png";
    const std::string frames = dir / "frames";
    ASSERT_EQ(run("--headless --input " ZAVRU_SOURCE_DIR
                  "/docs/gallery/texts.json --size 960x640 --screenshot " +
                      shot + " --screenshot-every 6 " + frames,
                  output, dir),
              0)
        << output;
    const Picture last(shot);
    ASSERT_NE(last.surface, nullptr) << output;

    // The title's black shadow lies 1 unit right of and below its white letters.
    int shadow = 0, behind = 0;
    for (int y = 30; y < 64; ++y)
        for (int x = 300; x < 660; ++x) {
            if (!black(last.at(x, y))) continue;
            ++shadow;
            behind += light(last.at(x - 2, y - 2));
        }
    EXPECT_GT(shadow, 100);
    EXPECT_GT(behind, shadow * 9 / 10);

    // The padlock is tinted red; the turned one keeps its gold.
    const SDL_Color padlock = last.at(690, 210), turned = last.at(800, 180);
    EXPECT_GT(padlock.r, 200);
    EXPECT_LT(padlock.g + padlock.b, 20);
    EXPECT_GT(turned.g, 120);
    // The tiled strip's green bars, and the gaps between them.
    EXPECT_GT(last.at(535, 320).g, 150);
    // The gradient's first row blends, its last row is solid.
    EXPECT_LT(last.at(660, 432).b + 40, last.at(660, 472).b);
    const SDL_Color sandTop = last.at(660, 530), sandBottom = last.at(660, 566);
    EXPECT_EQ(sandTop.r, sandBottom.r);
    EXPECT_GT(sandTop.r, 200);

    // The paragraph wraps at 120 units: light pixels up to its right edge at 300 px, none beyond.
    int rightmost = 0;
    for (int y = 232; y < 310; ++y)
        for (int x = 40; x < 480; ++x)
            if (light(last.at(x, y))) rightmost = std::max(rightmost, x);
    EXPECT_GT(rightmost, 260);
    EXPECT_LE(rightmost, 302);

    // The counter: still counting in an early frame, at rest at its target in the last ones.
    const Picture counting(frames + "/frame-000030.png"), settled(frames + "/frame-000084.png");
    ASSERT_TRUE(counting.surface && settled.surface);
    EXPECT_TRUE(settled.same(last, 120, 130, 240, 170));
    EXPECT_FALSE(counting.same(last, 120, 130, 240, 170));
}

TEST(Gallery, APageIsOpenedByNumberOrNameAndAnUnknownOneIsRefused) {
    testing_support::TempDir dir;
    std::string output;
    const std::string byName = dir / "name.png", byNumber = dir / "number.png";
    ASSERT_EQ(run("--headless --frames 3 --page 'texts and images' --screenshot " + byName, output, dir), 0)
        << output;
    ASSERT_EQ(run("--headless --frames 3 --page 2 --screenshot " + byNumber, output, dir), 0) << output;
    const Picture a(byName), b(byNumber);
    ASSERT_TRUE(a.surface && b.surface);
    EXPECT_TRUE(a.same(b, 0, 0, a.surface->w, a.surface->h));
    EXPECT_GT(a.at(690, 210).r, 200) << "the red padlock of page 2";
    EXPECT_EQ(run("--headless --frames 3 --page 99", output, dir), 2);
    EXPECT_NE(output.find("no page 99"), std::string::npos) << output;
}

// The index lists every page on the screen, in two columns: 1 to 9 on the left, the rest on the right.
TEST(Gallery, TheIndexListsEveryPageOnTheScreen) {
    testing_support::TempDir dir;
    std::string output;
    const std::string shot = dir / "index.png";
    ASSERT_EQ(run("--headless --frames 3 --page 1 --screenshot " + shot, output, dir), 0) << output;
    const Picture picture(shot);
    ASSERT_NE(picture.surface, nullptr);
    const auto entry = [](SDL_Color c) { return c.r > 190 && c.b > 230 && c.r < 240; };
    // The lines of entries in the columns x0 <= x < x1 (pixels) above the page's label, and the lowest
    // entry's bottom. A gap of a few pixels inside a line (a letter's dot above its stem) is no new line.
    const auto lines = [&](int x0, int x1, int& bottom) {
        int n = 0, blank = 99;
        for (int y = 100; y < 570; ++y) {
            const bool lettered = picture.count(x0, y, x1, y + 1, entry) > 0;
            if (lettered) {
                n += blank > 4;
                bottom = y;
                blank = 0;
            } else {
                ++blank;
            }
        }
        return n;
    };
    int left = 0, right = 0;
    EXPECT_EQ(lines(100, 470, left), 9);
    EXPECT_EQ(lines(470, 900, right), 8);
    EXPECT_LT(std::max(left, right), 540) << "the last entries well clear of the label";
}

// Every page's number and name stand on a plate of their own, near the bottom in the middle: over
// the city of page 6 as over the list of page 5, whose rows run down the left edge.
TEST(Gallery, ThePageLabelStandsOnItsPlateClearOfThePage) {
    for (const char* page : {"5", "6"}) {
        SCOPED_TRACE(page);
        testing_support::TempDir dir;
        std::string output;
        const std::string shot = dir / "page.png";
        ASSERT_EQ(
            run(std::string("--headless --frames 40 --page ") + page + " --screenshot " + shot, output, dir),
            0)
            << output;
        const Picture picture(shot);
        ASSERT_NE(picture.surface, nullptr);
        const auto label = [](SDL_Color c) { return c.r == 204 && c.g == 217 && c.b == 242; };
        const auto plate = [](SDL_Color c) { return c.r == 13 && c.g == 13 && c.b == 20; };
        int x0 = picture.surface->w, x1 = 0, y0 = picture.surface->h, y1 = 0;
        for (int y = picture.surface->h - 80; y < picture.surface->h; ++y)
            for (int x = 0; x < picture.surface->w; ++x)
                if (label(picture.at(x, y))) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x + 1);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y + 1);
                }
        ASSERT_LT(x0, x1) << "no label";
        EXPECT_GT(x0, 200) << "right of the list's rows";
        const int box = (x1 - x0 + 4) * (y1 - y0 + 4);
        EXPECT_EQ(
            picture.count(x0 - 2, y0 - 2, x1 + 2, y1 + 2, [&](SDL_Color c) { return label(c) || plate(c); }),
            box)
            << "only the label's letters and its plate";
    }
}

// The game's flags answer for the gallery itself: --version and --help print and exit, naming it.
TEST(Gallery, VersionAndHelpNameTheGalleryAndStartNothing) {
    testing_support::TempDir dir;
    std::string output;
    ASSERT_EQ(run("--version", output, dir), 0) << output;
    EXPECT_EQ(output.rfind("zavru-gallery ", 0), 0u) << output;
    EXPECT_EQ(output.find('\n'), output.size() - 1) << "one line: " << output;
    ASSERT_EQ(run("--help", output, dir), 0) << output;
    EXPECT_EQ(output.rfind("Usage: zavru-gallery ", 0), 0u) << output;
    EXPECT_NE(output.find("--page"), std::string::npos) << output;
}

// Fullscreen on a bare X server (no window manager to make a window fullscreen): the window covers
// the screen and shows the whole page, letterboxed, not a corner of it zoomed. Needs Xvfb.
TEST(Gallery, FullscreenWithoutAWindowManagerShowsTheWholePage) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb";
    testing_support::TempDir dir;
    // A display number of its own, written once the server takes connections.
    const std::string pidFile = dir / "xvfb.pid", displayFile = dir / "display";
    ASSERT_EQ(std::system(("Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>" + displayFile +
                           " >/dev/null 2>&1 & echo $! >" + pidFile)
                              .c_str()),
              0);
    std::string display;
    for (int i = 0; i < 100 && display.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(displayFile);
        std::getline(in, display);
    }
    std::string output;
    const std::string shot = dir / "fullscreen.png";
    // The X and GL libraries keep allocations to the end that the leak checker would count as ours.
    const int rc = testing_support::runProgram(
        "env DISPLAY=:" + display +
            " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 " + kGallery,
        "--fullscreen --page 2 --frames 20 --screenshot " + shot, output, dir);
    std::system(("kill $(cat " + pidFile + ")").c_str());
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    ASSERT_EQ(rc, 0) << output;
    const Picture picture(shot);
    ASSERT_NE(picture.surface, nullptr);
    ASSERT_EQ(picture.surface->w, 1280);
    ASSERT_EQ(picture.surface->h, 1024);
    // 1280 x 853 of page under black bands of 85 rows: the page's dark blue fills most of the screen,
    // its title stands at the top middle and the label at the bottom middle.
    const auto pageBlue = [](SDL_Color c) { return c.r == 26 && c.g == 31 && c.b == 46; };
    EXPECT_GT(picture.count(0, 0, 1280, 1024, pageBlue), 1280 * 1024 * 6 / 10);
    EXPECT_TRUE(pageBlue(picture.at(10, 100))) << "the page's top left corner";
    EXPECT_TRUE(pageBlue(picture.at(1270, 930))) << "the page's bottom right corner";
    EXPECT_GT(picture.count(540, 130, 740, 170, light), 50) << "the title";
}

}  // namespace
