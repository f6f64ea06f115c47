// The lists-and-bars page played by its committed script: a swipe on the carousel, a tap on a card's
// button, the hit-point bar set to 30 %.

#include "support/TempDir.h"

#include <SDL_image.h>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

namespace {

const std::string kGallery = ZAVRU_BINARY_DIR "/tools/gallery/zavru-gallery";

struct Shot {
    explicit Shot(const std::string& path) : surface(IMG_Load(path.c_str())) {}
    ~Shot() {
        if (surface) SDL_FreeSurface(surface);
    }
    Shot(const Shot&) = delete;
    Shot& operator=(const Shot&) = delete;
    SDL_Color at(int x, int y) const {
        SDL_Color c{};
        SDL_GetRGB(*reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) +
                                                    y * surface->pitch + x * surface->format->BytesPerPixel),
                   surface->format, &c.r, &c.g, &c.b);
        return c;
    }
    bool sameRegion(const Shot& other, int x0, int y0, int x1, int y1) const {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const SDL_Color a = at(x, y), b = other.at(x, y);
                if (a.r != b.r || a.g != b.g || a.b != b.b) return false;
            }
        return true;
    }
    SDL_Surface* surface;
};

bool black(SDL_Color c) {
    return c.r < 8 && c.g < 8 && c.b < 8;
}
bool red(SDL_Color c) {
    return c.r > 150 && c.g < 110 && c.b < 110;
}

// Content units are 2 pixels at 960 × 640.
TEST(GalleryLists, TheCarouselFollowsTheFingerSnapsToTheNextCardAndTheBarEmptiesToAThird) {
    testing_support::TempDir dir;
    const std::string log = dir / "output.txt", shot = dir / "last.png", frames = dir / "frames";
    const int status = std::system((kGallery +
                                    " --headless --input " ZAVRU_SOURCE_DIR
                                    "/docs/gallery/lists.json --size 960x640 --screenshot " +
                                    shot + " --screenshot-every 6 " + frames + " >" + log + " 2>&1")
                                       .c_str());
    std::ifstream in(log);
    const std::string output{std::istreambuf_iterator<char>(in), {}};
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    const Shot last(shot), atRest(frames + "/frame-000054.png"), dragged(frames + "/frame-000066.png"),
        beforeTap(frames + "/frame-000090.png"), fullBar(frames + "/frame-000114.png");
    ASSERT_TRUE(last.surface && atRest.surface && dragged.surface && beforeTap.surface && fullBar.surface);

    // At rest card 1 spans 155 to 325 and the gap before it is empty; while dragged the card covers it.
    EXPECT_TRUE(black(atRest.at(300, 150)));
    EXPECT_FALSE(black(dragged.at(300, 150)));
    // In the end card 2 is centred at 240: gaps at 150 and 330, the card between.
    EXPECT_TRUE(black(last.at(300, 150)));
    EXPECT_TRUE(black(last.at(660, 150)));
    EXPECT_FALSE(black(last.at(480, 150)));
    // The tap on its button changed its count, and nothing else of the carousel moved.
    EXPECT_FALSE(beforeTap.sameRegion(last, 540, 176, 640, 204));
    EXPECT_TRUE(beforeTap.sameRegion(last, 320, 40, 540, 170));

    // The bar was full; set to 0.3 its fill reaches about a third of the way.
    EXPECT_TRUE(red(fullBar.at(500, 300)));
    EXPECT_TRUE(red(last.at(300, 300)));
    EXPECT_FALSE(red(last.at(360, 300)));

    // The box: its fill inside, its frame around it.
    const SDL_Color fill = last.at(768, 500);
    EXPECT_NEAR(fill.r, 65, 8);
    int framePixels = 0;
    for (int x = 588; x < 608; ++x)
        framePixels += last.at(x, 452).r > 120;
    EXPECT_GT(framePixels, 0);
}

}  // namespace
