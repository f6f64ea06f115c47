#include "platform/display/BitmapText.h"

#include "platform/DisplayFixtures.h"
#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"
#include "support/Picture.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

namespace fs = std::filesystem;

// A font of two glyphs: "A" 3 × 4 pixels at (0, 0), "B" 2 × 4 at (3, 0); white "A" with a clear
// middle column, so a drawn pixel of the glyph can be told from its gap.
class BitmapTexts : public ::testing::Test {
protected:
    BitmapTexts() {
        fixtures::writePng(fs::path(resources.path()) / "tiny.png", 5, 4,
                           [](int x, int) { return x == 1 ? fixtures::kClear : fixtures::kWhite; });
        writeDescription("tiny.fnt.json");
    }
    void writeDescription(const std::string& name, int spacing = 1) {
        std::ofstream(fs::path(resources.path()) / name)
            << R"({"image": "tiny.png", "lineHeight": 5, "charSpacing": )" << spacing
            << R"(, "spaceWidth": 2, "glyphs": {"A": [0, 0, 3, 4], "B": [3, 0, 2, 4]}})";
    }
    std::shared_ptr<platform::BitmapText> make(const std::string& text, bool doubleSize = false,
                                               const std::string& font = "tiny") {
        platform::BitmapTextOptions o;
        o.font = font;
        o.text = text;
        o.doubleSize = doubleSize;
        return engine.display().newBitmapText(o);
    }

    testing_support::TempDir resources;
    platform::Engine engine{platform::EngineOptions{.resourceDir = resources.path()}};
};

TEST_F(BitmapTexts, LaysGlyphsOutWithTheFontsSpacingAndCentresLines) {
    struct Case {
        const char* text;
        bool doubleSize;
        double width, height;
        double firstLeft, lastLeft;  // of the first and the last glyph
    };
    const std::vector<Case> cases = {
        {"A", false, 3, 5, 0, 0},        {"AB", false, 6, 5, 0, 4},  // A 3, spacing 1, B 2
        {"A B", false, 9, 5, 0, 7},                                  // A, gap, space 2, gap, B
        {"A?B", false, 9, 5, 0, 7},                                  // a glyph the font lacks leaves a space
        {"AB\nA", false, 6, 10, 0, 1.5},  // the shorter line centred under the longer one
        {"AB", true, 12, 10, 0, 8},       // no double-size file: every pixel twice as large
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto t = make(c.text, c.doubleSize);
        EXPECT_DOUBLE_EQ(t->width(), c.width);
        EXPECT_DOUBLE_EQ(t->height(), c.height);
        ASSERT_FALSE(t->placed().empty());
        EXPECT_DOUBLE_EQ(t->placed().front().box.xMin, c.firstLeft);
        EXPECT_DOUBLE_EQ(t->placed().back().box.xMin, c.lastLeft);
        EXPECT_DOUBLE_EQ(t->placed().front().box.yMin, 0);  // tops on the line's top
    }
}

TEST_F(BitmapTexts, SpacingTextAndScaleChangeTheLayout) {
    platform::BitmapTextOptions o;
    o.font = "tiny";
    o.text = "AB";
    o.charSpacing = 3;
    auto t = engine.display().newBitmapText(o);
    EXPECT_DOUBLE_EQ(t->width(), 8);
    t->setTextScale(2);
    EXPECT_DOUBLE_EQ(t->width(), 16);
    t->setText("A");
    EXPECT_DOUBLE_EQ(t->width(), 6);
    EXPECT_EQ(t->text(), "A");
}

TEST_F(BitmapTexts, TheDoubleSizeFileIsTakenWhenThere) {
    writeDescription("tiny@2x.fnt.json", 5);
    auto t = make("AB", true);
    // Its own pixels, one unit each, and its own spacing.
    EXPECT_DOUBLE_EQ(t->width(), 10);
    EXPECT_DOUBLE_EQ(t->charSpacing(), 5);
}

TEST_F(BitmapTexts, OtherNamesDrawTrueTypeGlyphs) {
    auto t = make("AB", false, "no such font");
    EXPECT_EQ(t->placed().size(), 2u);
    EXPECT_GT(t->width(), 10);
    EXPECT_LT(t->height(), 40);
    auto twice = make("AB", true, "");
    EXPECT_GT(twice->height(), t->height() * 1.5);
}

TEST_F(BitmapTexts, EachFontPixelIsWholePicturePixels) {
    // 960 × 640 shows two pixels per unit: the double-size text at half scale keeps a font pixel one
    // unit, two by two picture pixels.
    auto t = make("A", true);
    t->xScale = t->yScale = 0.5;
    t->anchorX = t->anchorY = 0;
    t->x = 100;
    t->y = 100;
    const std::string shot = (fs::path(resources.path()) / "shot.png").string();
    ASSERT_TRUE(engine.screenshot(shot));
    testing_support::Picture picture(shot);
    ASSERT_TRUE(picture.surface);
    auto white = [](SDL_Color c) { return c.r > 200 && c.g > 200 && c.b > 200; };
    // Column 0 of the glyph: picture x 200 and 201, rows 200 … 207.
    EXPECT_EQ(picture.count(200, 200, 202, 208, white), 16);
    // Column 1 is clear, column 2 drawn.
    EXPECT_EQ(picture.count(202, 200, 204, 208, white), 0);
    EXPECT_EQ(picture.count(204, 200, 206, 208, white), 16);
    EXPECT_EQ(picture.count(200, 208, 206, 210, white), 0);
}

}  // namespace
