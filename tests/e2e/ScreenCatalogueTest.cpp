// The catalogue of screens against its committed references: each run of docs/screens/catalogue.json
// played by zavru-screens, every screen compared with docs/screens/reference/<screen>.png, and the
// comparison's own tolerance shown to catch a short text placed a few pixels off.
//
// A failing run names its screens; their pictures and difference pictures stay in
// build/<preset>/screens/<run>/ (diff/ holds the reference beside the new picture, changes in red).
// After a deliberate change of a screen, `make screens-update` writes the new references.

#include "platform/core/Json.h"
#include "platform/io/Files.h"
#include "support/Picture.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const std::string kTool = ZAVRU_BINARY_DIR "/tools/screens/zavru-screens";
const std::string kCatalogue = ZAVRU_SOURCE_DIR "/docs/screens/catalogue.json";
const std::string kReferences = ZAVRU_SOURCE_DIR "/docs/screens/reference";

// Only the tool's own lines: the runs also print the library's diagnostics.
std::string toolLines(const std::string& output) {
    std::istringstream in(output);
    std::string out;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("zavru-screens:", 0) == 0) out += line + "\n";
    return out;
}

class ScreenCatalogue : public testing::TestWithParam<std::string> {};

TEST_P(ScreenCatalogue, EveryScreenOfTheRunLooksLikeItsReference) {
    const testing_support::TempDir logs;
    const std::string out = ZAVRU_BINARY_DIR "/screens/" + GetParam();
    std::string output;
    const int rc = testing_support::runProgram(
        kTool, "--only " + GetParam() + " --out " + out + " --check " + kReferences, output, logs);
    EXPECT_EQ(rc, 0) << toolLines(output) << "pictures in " << out << ", differences in " << out
                     << "/diff; after a deliberate change: make screens-update";
    EXPECT_NE(output.find(" 0 of "), std::string::npos) << toolLines(output);
    EXPECT_TRUE(fs::exists(out + "/contact-sheet.png"));
}

INSTANTIATE_TEST_SUITE_P(Runs, ScreenCatalogue, testing::Values("loop", "power-ups", "later", "gallery"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

// `text` drawn in white into the picture file at (x, y) in the plain font at `size` pixels.
void drawText(const std::string& path, const char* text, int x, int y, int size) {
    const auto fonts = platform::files::read(ZAVRU_RESOURCE_DIR "/assets/Fonts/fonts.json");
    ASSERT_TRUE(fonts);
    const std::string fontPath = mv::json::decode(*fonts)->table()->string("default");
    ASSERT_TRUE(TTF_WasInit() || TTF_Init() == 0);
    TTF_Font* font = TTF_OpenFont(fontPath.c_str(), size);
    ASSERT_NE(font, nullptr) << fontPath;
    SDL_Surface* picture = IMG_Load(path.c_str());
    SDL_Surface* glyphs = TTF_RenderUTF8_Solid(font, text, {255, 255, 255, 255});
    ASSERT_TRUE(picture && glyphs);
    SDL_Rect at{x, y, glyphs->w, glyphs->h};
    SDL_BlitSurface(glyphs, nullptr, picture, &at);
    EXPECT_EQ(IMG_SavePNG(picture, path.c_str()), 0);
    SDL_FreeSurface(glyphs);
    SDL_FreeSurface(picture);
    TTF_CloseFont(font);
}

// Two committed screens taken as they are, one of them with a short label three pixels right of
// where its reference has it: the committed tolerance names that screen alone and draws its change.
TEST(ScreenCatalogueCheck, ALabelThreePixelsOffFailsNamingItsScreen) {
    const testing_support::TempDir dir;
    const auto committed = platform::files::read(kCatalogue);
    ASSERT_TRUE(committed);
    const auto tolerance = mv::json::decode(*committed)->table()->get("tolerance");
    ASSERT_TRUE(tolerance.isTable());
    ASSERT_TRUE(platform::files::write(dir / "catalogue.json",
                                       R"({"size": "480x320", "reference": "480x320", "tolerance": )" +
                                           mv::json::encode(tolerance) +
                                           R"(, "runs": [{"name": "still", "screens": [
                                               {"name": "results", "frame": 1},
                                               {"name": "pre-game", "frame": 2}]}]})")
                    .ok());
    fs::create_directories(dir / "out");
    fs::create_directories(dir / "refs");
    for (const char* screen : {"results", "pre-game"}) {
        const std::string file = std::string(screen) + ".png";
        fs::copy_file(kReferences + "/" + file, dir / ("out/" + file));
        fs::copy_file(kReferences + "/" + file, dir / ("refs/" + file));
    }
    drawText(dir / "refs/results.png", "Lv 2", 200, 150, 8);
    drawText(dir / "out/results.png", "Lv 2", 203, 150, 8);

    std::string output;
    const int rc = testing_support::runProgram(kTool,
                                               "--no-run --catalogue " + (dir / "catalogue.json") +
                                                   " --out " + (dir / "out") + " --check " + (dir / "refs"),
                                               output, dir);
    EXPECT_EQ(rc, 1) << output;
    EXPECT_NE(output.find("screen results differs from its reference"), std::string::npos) << output;
    EXPECT_EQ(output.find("screen pre-game"), std::string::npos) << output;
    EXPECT_NE(output.find("1 of 2 screens differ"), std::string::npos) << output;

    // The difference picture: the reference on the left, the new picture on the right, changes red.
    const testing_support::Picture diff(dir / "out/diff/results.png");
    ASSERT_NE(diff.surface, nullptr);
    EXPECT_EQ(diff.surface->w, 960);
    EXPECT_GT(diff.count(480 + 200, 150, 480 + 230, 162,
                         [](SDL_Color c) { return c.r == 255 && c.g == 0 && c.b == 0; }),
              0);
    EXPECT_FALSE(fs::exists(dir / "out/diff/pre-game.png"));
}

}  // namespace
