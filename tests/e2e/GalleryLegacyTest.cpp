// Pages 7 and 8 of the gallery through their committed scripts: the legacy display functions and the
// older controls, looked at in the pictures. Content units are 2 pixels at 960 × 640.

#include "platform/io/Database.h"
#include "support/GalleryOutput.h"
#include "support/Picture.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

const std::string kGallery = ZAVRU_BINARY_DIR "/tools/gallery/zavru-gallery";
const std::string kProgram = ZAVRU_BINARY_DIR "/apps/zavru/zavru";

using testing_support::frameFile;
using testing_support::Picture;

std::string shots(const testing_support::TempDir& dir, const std::string& script, std::string& output,
                  const std::string& extra = "") {
    const std::string frames = dir / "frames";
    const int rc =
        testing_support::runProgram(kGallery,
                                    "--headless " + extra + " --input " ZAVRU_SOURCE_DIR "/docs/gallery/" +
                                        script + " --size 960x640 --screenshot-every 6 " + frames,
                                    output, dir);
    EXPECT_EQ(rc, 0) << output;
    return frames + "/frame-";
}

bool white(SDL_Color c) {
    return c.r > 200 && c.g > 200 && c.b > 200;
}
bool green(SDL_Color c) {
    return c.g > 150 && c.r < 120;
}

TEST(GalleryLegacy, TheLegacyDisplayPageAnswersItsScript) {
    testing_support::TempDir dir;
    std::string output;
    const std::string p = shots(dir, "legacy.json", output);
    EXPECT_EQ(output.find("'mvlibrary.MVUI' not found"), std::string::npos) << output;
    const Picture rest(frameFile(p, 48)), held(frameFile(p, 54)), once(frameFile(p, 66)),
        draggedOff(frameFile(p, 78)), releasedOutside(frameFile(p, 84)), toggled(frameFile(p, 96)),
        toggledBack(frameFile(p, 108)), popup(frameFile(p, 114)), tappedUnderlay(frameFile(p, 126)),
        closed(frameFile(p, 138));
    ASSERT_TRUE(rest.surface && held.surface && closed.surface) << output;

    // The close button (450, 26 units) shows its pressed frame while held, its own once dragged off.
    const int button[4] = {856, 16, 944, 90};
    EXPECT_GT(held.differences(rest, button[0], button[1], button[2], button[3]), 50);
    EXPECT_EQ(draggedOff.differences(rest, button[0], button[1], button[2], button[3]), 0);
    // The count: 1 after the release inside, still 1 after the release outside and the underlay tap.
    const int count[4] = {780, 100, 900, 124};
    EXPECT_GT(once.differences(rest, count[0], count[1], count[2], count[3]), 10);
    EXPECT_EQ(releasedOutside.differences(once, count[0], count[1], count[2], count[3]), 0);
    EXPECT_EQ(tappedUnderlay.differences(popup, count[0], count[1], count[2], count[3]), 0);
    EXPECT_EQ(closed.differences(once, count[0], count[1], count[2], count[3]), 0);

    // The title's black shadow (faint: the title's colour {1, 1, 1, 1} counts as dark) shows one unit,
    // two pixels, above the white letters: darker than the page, where nothing else is drawn.
    int titleTop = -1;
    for (int y = 10; y < 80 && titleTop < 0; ++y)
        if (rest.count(320, y, 640, y + 1, white) > 0) titleTop = y;
    ASSERT_GT(titleTop, 12);
    auto darker = [](SDL_Color c) { return c.b < 44; };
    EXPECT_GT(rest.count(320, titleTop - 2, 640, titleTop, darker), 10);
    EXPECT_EQ(rest.count(320, titleTop - 6, 640, titleTop - 3, darker), 0);

    // The bitmap text: every font pixel is two by two picture pixels, so its rows and columns come in
    // equal pairs from its top-left corner.
    const int bx0 = 130, by0 = 284, bx1 = 270, by1 = 312;
    int top = -1, left = -1;
    for (int y = by0; y < by1 && top < 0; ++y)
        for (int x = bx0; x < bx1; ++x)
            if (white(rest.at(x, y))) {
                top = y;
                break;
            }
    for (int x = bx0; x < bx1 && left < 0; ++x)
        for (int y = by0; y < by1; ++y)
            if (white(rest.at(x, y))) {
                left = x;
                break;
            }
    ASSERT_GE(top, 0);
    ASSERT_GE(left, 0);
    EXPECT_GT(rest.count(bx0, by0, bx1, by1, white), 200);
    for (int y = top; y + 1 < by1; y += 2)
        for (int x = left; x + 1 < bx1; x += 2) {
            const bool w = white(rest.at(x, y));
            EXPECT_EQ(white(rest.at(x + 1, y)), w) << x << "," << y;
            EXPECT_EQ(white(rest.at(x, y + 1)), w) << x << "," << y;
        }

    // The toggle (240, 150 units) shows its second image after one release, its first after two.
    const int toggle[4] = {420, 276, 540, 324};
    EXPECT_GT(toggled.differences(rest, toggle[0], toggle[1], toggle[2], toggle[3]), 200);
    EXPECT_EQ(toggledBack.differences(rest, toggle[0], toggle[1], toggle[2], toggle[3]), 0);

    // The bar (centre 760 px, 320 px wide) is filled to 75 %: up to 840 px.
    EXPECT_TRUE(green(rest.at(830, 300)));
    EXPECT_FALSE(green(rest.at(852, 300)));

    // The popup's half-transparent white underlay covers the page, and is gone once it is closed.
    EXPECT_GT(popup.at(40, 580).r, rest.at(40, 580).r + 60);
    EXPECT_GT(tappedUnderlay.at(40, 580).r, rest.at(40, 580).r + 60);
    EXPECT_EQ(closed.at(40, 580).r, rest.at(40, 580).r);
}

TEST(GalleryLegacy, TheOlderControlsPageAnswersItsScript) {
    testing_support::TempDir dir;
    std::string output;
    const std::string p = shots(dir, "controls.json", output);
    const Picture rest(frameFile(p, 48)), flung(frameFile(p, 60)), back(frameFile(p, 84)),
        tapped(frameFile(p, 108)), typing(frameFile(p, 126)), submitted(frameFile(p, 138)),
        tab(frameFile(p, 144)), radio(frameFile(p, 156)), waiting(frameFile(p, 168)),
        rising(frameFile(p, 180)), enabled(frameFile(p, 228));
    ASSERT_TRUE(rest.surface && enabled.surface) << output;

    // A fling past the first row is back within 400 ms.
    const int list[4] = {20, 80, 320, 560};
    EXPECT_GT(flung.differences(rest, list[0], list[1], list[2], list[3]), 1000);
    EXPECT_EQ(back.differences(rest, list[0], list[1], list[2], list[3]), 0);
    // A tap on row 7 writes its name.
    EXPECT_GT(tapped.differences(rest, 560, 588, 740, 612), 10);
    // The field's box: the text typed, cut to "Zavru", with a caret; drawn by the field after return.
    const int box[4] = {520, 104, 800, 144};
    EXPECT_GT(typing.differences(rest, box[0], box[1], box[2], box[3]), 50);
    EXPECT_GT(submitted.differences(typing, box[0], box[1], box[2], box[3]), 50);
    // The caret after "Zavru": a white bar the drawn text does not have.
    EXPECT_GT(typing.count(680, 104, 740, 144, white), submitted.count(680, 104, 740, 144, white) + 10);
    // Tab 2's content.
    EXPECT_GT(tab.differences(submitted, 378, 230, 560, 254), 10);
    // Radio 3 alone is selected.
    EXPECT_GT(radio.differences(tab, 382, 382, 418, 418), 50);
    EXPECT_EQ(radio.differences(tab, 462, 382, 498, 418), 0);
    EXPECT_GT(radio.differences(tab, 542, 382, 578, 418), 50);
    // The timed button: disabled with a rising fill, enabled again after a second.
    const int timed[4] = {760, 380, 920, 500};
    EXPECT_GT(waiting.differences(radio, timed[0], timed[1], timed[2], timed[3]), 200);
    EXPECT_GT(rising.differences(waiting, timed[0], timed[1], timed[2], timed[3]), 100);
    EXPECT_EQ(enabled.differences(radio, timed[0], timed[1], timed[2], timed[3]), 0);
}

TEST(GalleryLegacy, TheAlertShowsInThreeRunsAndNotInTheFourth) {
    testing_support::TempDir dir;
    const std::string documents = dir / "D";
    for (int run = 1; run <= 4; ++run) {
        testing_support::TempDir shotsDir;
        std::string output;
        const std::string p = shots(shotsDir, "alert.json", output, "--documents " + documents);
        const Picture last(frameFile(p, 60));
        ASSERT_TRUE(last.surface) << output;
        // The panel is light in the middle of the screen.
        EXPECT_EQ(last.at(480, 230).r > 200, run <= 3) << "run " << run;
    }
    const auto db = platform::Database::openReadOnly(documents + "/data.db");
    const auto rows = db->query("SELECT timesDisplayed FROM alerts WHERE title = ?", {"Gallery alert"});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->number("timesDisplayed"), 3);
}

TEST(GalleryLegacy, TheProgramFindsTheLegacyDisplayModule) {
    testing_support::TempDir dir;
    std::string output;
    ASSERT_EQ(testing_support::runProgram(kProgram, "--headless --frames 5", output, dir), 0) << output;
    EXPECT_EQ(output.find("mvlibrary.MVUI"), std::string::npos) << output;
}

}  // namespace
