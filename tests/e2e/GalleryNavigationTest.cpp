// The gallery's pages on one content stack: page 4 opens a popup over a dimming layer and closes it
// through the layer's hook; the back key pops the page, then quits from page 1.

#include "support/Picture.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

const std::string kGallery = ZAVRU_BINARY_DIR "/tools/gallery/zavru-gallery";

int run(const std::string& args, std::string& output, const testing_support::TempDir& dir) {
    return testing_support::runProgram(kGallery, args, output, dir);
}

struct Picture : testing_support::Picture {
    using testing_support::Picture::Picture;
    // How wide the page's yellow status text is, in pixels (0: not shown undimmed).
    int statusWidth() const {
        int left = surface->w, right = -1;
        for (int y = 470; y < 530; ++y)
            for (int x = 0; x < surface->w; ++x) {
                const SDL_Color c = at(x, y);
                if (c.r > 180 && c.g > 150 && c.b < 120) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        return right < 0 ? 0 : right - left + 1;
    }
};

// At 960 × 640 a content unit is 2 pixels. The page's background (0.1, 0.12, 0.18) shows at (50, 280)
// units; the popup's panel covers (140..340, 105..215).
constexpr int kBackX = 100, kBackY = 560, kPanelX = 320, kPanelY = 300;
bool pageBackground(SDL_Color c) {
    return c.b > 38 && c.b < 54 && c.r < 34;
}
bool dimmed(SDL_Color c) {
    return c.b < 24 && c.r < 14;
}
bool panel(SDL_Color c) {
    return c.r > 190 && c.b > 210;
}

TEST(GalleryNavigation, APopupOverItsDimmingLayerClosesThroughTheLayersHookAndATapDuringTheFadeIsSwallowed) {
    testing_support::TempDir dir;
    std::string output;
    const std::string shots = dir / "shots", last = dir / "last.png";
    ASSERT_EQ(run("--headless --input " ZAVRU_SOURCE_DIR "/docs/gallery/navigation.json --size 960x640 "
                  "--screenshot " +
                      last + " --screenshot-every 10 " + shots,
                  output, dir),
              0)
        << output;
    const Picture fading(shots + "/frame-000010.png"), settled(shots + "/frame-000040.png"),
        popup(shots + "/frame-000090.png"), end(last);
    ASSERT_TRUE(fading.surface && settled.surface && popup.surface && end.surface) << output;

    // The tap at frame 10 came while page 4 was still fading in over page 1: its button took nothing,
    // so at frame 40 the page is shown alone, undimmed, with its first status.
    EXPECT_FALSE(fading.same(settled, 0, 0, 960, 100)) << "page 4 was not fading in at frame 10";
    EXPECT_TRUE(pageBackground(settled.at(kBackX, kBackY)));
    EXPECT_TRUE(pageBackground(settled.at(kPanelX, kPanelY)));
    const int firstStatus = settled.statusWidth();
    EXPECT_GT(firstStatus, 100);

    // The second tap opened the popup over the dimmed page.
    EXPECT_TRUE(dimmed(popup.at(kBackX, kBackY)));
    EXPECT_TRUE(panel(popup.at(kPanelX, kPanelY)));
    EXPECT_EQ(popup.statusWidth(), 0);

    // Closing popped the popup and the layer under it, whose hook wrote "closed" on the page.
    EXPECT_TRUE(pageBackground(end.at(kBackX, kBackY)));
    EXPECT_TRUE(pageBackground(end.at(kPanelX, kPanelY)));
    const int closed = end.statusWidth();
    EXPECT_GT(closed, 20);
    EXPECT_LT(closed, firstStatus * 6 / 10) << "the status does not read \"closed\"";
}

TEST(GalleryNavigation, TheBackKeyPopsPage4AtOnceAndThenQuitsFromPage1) {
    testing_support::TempDir dir;
    std::string output;
    const std::string shots = dir / "shots", index = dir / "index.png";
    ASSERT_EQ(run("--headless --frames 3 --screenshot " + index, output, dir), 0) << output;
    ASSERT_EQ(
        run("--headless --input " ZAVRU_SOURCE_DIR "/docs/gallery/back.json --screenshot-every 10 " + shots,
            output, dir),
        0)
        << output;
    const Picture page1(index), open(shots + "/frame-000050.png"), afterBack(shots + "/frame-000070.png");
    ASSERT_TRUE(page1.surface && open.surface && afterBack.surface) << output;
    const int w = page1.surface->w, h = page1.surface->h;
    EXPECT_FALSE(open.same(page1, 0, 0, w, h)) << "page 4 is not shown at frame 50";
    EXPECT_TRUE(afterBack.same(page1, 0, 0, w, h)) << "page 4 is still there at frame 70";

    // The second release quit from page 1: the script's last event, at frame 300, was never reached.
    int lastFrame = 0;
    for (const auto& e : std::filesystem::directory_iterator(shots)) {
        const std::string name = e.path().filename().string();
        lastFrame = std::max(lastFrame, std::stoi(name.substr(6, 6)));
    }
    EXPECT_GE(lastFrame, 90);
    EXPECT_LE(lastFrame, 100);
}

}  // namespace
