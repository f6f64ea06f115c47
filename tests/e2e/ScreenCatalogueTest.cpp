// The catalogue of screens against its committed references: each run of docs/screens/catalogue.json
// played by zavru-screens, every screen compared with docs/screens/reference/<screen>.png, and the
// check shown to catch a 5 x 5 square changed by one step and to leave unchanged references alone.
//
// A failing run names its screens; their pictures and difference pictures stay in
// build/<preset>/screens/<run>/ (diff/ holds the reference beside the new picture, changes in red).
// After a deliberate change of a screen, `make screens-update` writes the new references.

#include "platform/io/Files.h"
#include "support/Picture.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <SDL_image.h>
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
    EXPECT_EQ(output.find(": frame "), std::string::npos) << "the gallery pages' readouts are not printed";
}

INSTANTIATE_TEST_SUITE_P(Runs, ScreenCatalogue, testing::Values("loop", "power-ups", "later", "gallery"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

// The picture file with the w x h square at (x, y) one step redder (or less red where it is full).
void nudgeSquare(const std::string& path, int x, int y, int w, int h) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    ASSERT_NE(loaded, nullptr) << path;
    SDL_Surface* picture = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(picture, nullptr);
    for (int row = y; row < y + h; ++row)
        for (int col = x; col < x + w; ++col) {
            Uint8& red = static_cast<Uint8*>(picture->pixels)[row * picture->pitch + col * 4];
            red = red == 255 ? 254 : red + 1;
        }
    EXPECT_EQ(IMG_SavePNG(picture, path.c_str()), 0);
    SDL_FreeSurface(picture);
}

std::string bytesOf(const fs::path& p) {
    return platform::files::read(p.string()).value_or("");
}

// Two committed screens as they are, in a catalogue of their own, each both the new picture and the
// reference; `ignore` is the pre-game screen's ignored box.
struct StillScreens {
    testing_support::TempDir dir;
    explicit StillScreens(const std::string& ignore = "[]") {
        EXPECT_TRUE(platform::files::write(dir / "catalogue.json",
                                           R"({"size": "960x640", "runs": [{"name": "still", "screens": [
                                               {"name": "results", "frame": 1},
                                               {"name": "pre-game", "frame": 2, "ignore": )" +
                                               ignore + "}]}]}")
                        .ok());
        fs::create_directories(dir / "out");
        fs::create_directories(dir / "refs");
        for (const char* screen : {"results", "pre-game"}) {
            const std::string file = std::string(screen) + ".png";
            fs::copy_file(kReferences + "/" + file, dir / ("out/" + file));
            fs::copy_file(kReferences + "/" + file, dir / ("refs/" + file));
        }
    }
    int run(const std::string& mode, std::string& output) {
        return testing_support::runProgram(kTool,
                                           "--no-run --catalogue " + (dir / "catalogue.json") + " --out " +
                                               (dir / "out") + " " + mode + " " + (dir / "refs"),
                                           output, dir);
    }
};

// A 5 x 5 square one step off in one channel is a changed screen: the check names that screen alone
// and draws its change.
TEST(ScreenCatalogueCheck, AFiveByFiveSquareOneStepOffFailsNamingItsScreen) {
    StillScreens still;
    nudgeSquare(still.dir / "out/results.png", 400, 300, 5, 5);
    std::string output;
    EXPECT_EQ(still.run("--check", output), 1) << output;
    EXPECT_NE(output.find("screen results differs from its reference: 25 of "), std::string::npos) << output;
    EXPECT_EQ(output.find("screen pre-game"), std::string::npos) << output;
    EXPECT_NE(output.find("1 of 2 screens differ"), std::string::npos) << output;

    // The difference picture: the reference on the left, the new picture on the right, changes red.
    const testing_support::Picture diff(still.dir / "out/diff/results.png");
    ASSERT_NE(diff.surface, nullptr);
    EXPECT_EQ(diff.surface->w, 2 * 960);
    EXPECT_EQ(diff.count(960 + 390, 290, 960 + 415, 315,
                         [](SDL_Color c) { return c.r == 255 && c.g == 0 && c.b == 0; }),
              25);
    EXPECT_FALSE(fs::exists(still.dir / "out/diff/pre-game.png"));
}

// An update rewrites only the references that differ; one that differs only in its ignored box (a
// memory readout) keeps its file, so an update after no change changes nothing, and the check after
// either passes.
TEST(ScreenCatalogueCheck, AnUpdateRewritesOnlyTheScreensThatChanged) {
    StillScreens still("[[0, 0, 50, 50]]");
    nudgeSquare(still.dir / "out/pre-game.png", 10, 10, 5, 5);
    nudgeSquare(still.dir / "out/results.png", 400, 300, 5, 5);
    const std::string preGame = bytesOf(still.dir / "refs/pre-game.png");
    std::string output;
    EXPECT_EQ(still.run("--update", output), 0) << output;
    EXPECT_NE(output.find("1 references written"), std::string::npos) << output;
    EXPECT_NE(output.find("1 unchanged"), std::string::npos) << output;
    EXPECT_EQ(bytesOf(still.dir / "refs/pre-game.png"), preGame) << "only its ignored box changed";
    EXPECT_NE(bytesOf(still.dir / "refs/results.png"), bytesOf(kReferences + "/results.png"));

    const std::string results = bytesOf(still.dir / "refs/results.png");
    EXPECT_EQ(still.run("--update", output), 0) << output;
    EXPECT_NE(output.find("0 references written"), std::string::npos) << output;
    EXPECT_EQ(bytesOf(still.dir / "refs/results.png"), results);
    EXPECT_EQ(still.run("--check", output), 0) << output;
    EXPECT_NE(output.find("0 of 2 screens differ"), std::string::npos) << output;
}

}  // namespace
