#include "support/TempDir.h"

#include <SDL_image.h>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

namespace {

const std::string kProgram = ZAVRU_BINARY_DIR "/apps/zavru/zavru";

struct Rgb {
    int r, g, b;
};

// The last frame of a headless run of the program, read back; empty when the run failed.
class Frame {
public:
    Frame(const std::string& args, const testing_support::TempDir& dir) {
        const std::string shot = dir / "frame.png", log = dir / "output.txt";
        const int status =
            std::system((kProgram + " " + args + " --screenshot " + shot + " >" + log + " 2>&1").c_str());
        std::ifstream in(log);
        output.assign(std::istreambuf_iterator<char>(in), {});
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) png_ = IMG_Load(shot.c_str());
    }
    ~Frame() {
        if (png_) SDL_FreeSurface(png_);
    }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    explicit operator bool() const { return png_ != nullptr; }
    Rgb at(int x, int y) const {
        Uint8 r, g, b;
        SDL_GetRGB(*reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(png_->pixels) +
                                                    y * png_->pitch + x * png_->format->BytesPerPixel),
                   png_->format, &r, &g, &b);
        return {r, g, b};
    }
    std::string output;

private:
    SDL_Surface* png_ = nullptr;
};

// 1280 × 720 pixels show 568.9 × 320 units from x −44.4: 2.25 pixels a unit. The bar lies 100 units
// below the centre (y 260, pixel row 585) from x 140 to 340 units (pixels 415 to 865).
constexpr int kBarRow = 585;
bool grey(Rgb c) {
    return c.r > 200 && c.r < 235 && c.r == c.g && c.g == c.b;
}
bool white(Rgb c) {
    return c.r > 245 && c.g > 245 && c.b > 245;
}
// The launch image's sky, where the demo scene has its dark letterbox bar.
bool launchSky(Rgb c) {
    return c.b > 150;
}
// The home screen's topmost band of sky (0.3137, 0.4392, 0.8392), above the clouds and the title.
bool homeSky(Rgb c) {
    return std::abs(c.r - 80) < 4 && std::abs(c.g - 112) < 4 && std::abs(c.b - 214) < 4;
}
// The launch image's strip of ground, along the bottom of the picture when it reads upright.
bool ground(Rgb c) {
    return c.g > c.r + 40 && c.g > c.b + 30;
}

TEST(LoadingScreenProgram, APhoneShowsTheLaunchImageWithTheBarFillingAndThenTheHomeScreen) {
    testing_support::TempDir dir;
    {
        const Frame frame("--headless --device android-phone --size 1280x720 --frames 120", dir);
        ASSERT_TRUE(frame) << frame.output;
        EXPECT_TRUE(launchSky(frame.at(20, 20)));
        // Turned to landscape, it reads upright: sky above, the ground along the bottom edge and not
        // along a side.
        EXPECT_TRUE(ground(frame.at(640, 705)));
        EXPECT_TRUE(ground(frame.at(100, 705)));
        EXPECT_TRUE(launchSky(frame.at(1270, 100)));
        EXPECT_FALSE(ground(frame.at(1270, 360)));
        EXPECT_FALSE(ground(frame.at(10, 360)));
        // About 40 % filled at 2 s: the fill reaches 224 units (pixel 604), the inner bar goes on white.
        EXPECT_TRUE(grey(frame.at(500, kBarRow)));
        EXPECT_TRUE(white(frame.at(760, kBarRow)));
        EXPECT_EQ(frame.output.find("scene module 'Screens.ScreenHome.ScreenHome' not found"),
                  std::string::npos);
    }
    {
        const Frame frame("--headless --device android-phone --size 1280x720 --frames 330", dir);
        ASSERT_TRUE(frame) << frame.output;
        EXPECT_TRUE(homeSky(frame.at(640, 5)));
        EXPECT_FALSE(ground(frame.at(640, 705)));
        EXPECT_FALSE(white(frame.at(760, kBarRow)));
    }
}

TEST(LoadingScreenProgram, TheDesktopShowsTheHomeScreenWithoutTheLaunchImage) {
    testing_support::TempDir dir;
    const Frame frame("--headless --size 1280x720 --frames 60", dir);
    ASSERT_TRUE(frame) << frame.output;
    EXPECT_TRUE(homeSky(frame.at(640, 5)));
    EXPECT_FALSE(ground(frame.at(640, 705)));
    EXPECT_FALSE(ground(frame.at(100, 705)));
    EXPECT_FALSE(white(frame.at(760, kBarRow)));
}

}  // namespace
