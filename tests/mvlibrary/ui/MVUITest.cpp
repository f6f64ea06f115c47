#include "mvlibrary/ui/MVUI.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ui = mvlibrary::legacyui;

namespace {

TEST(LegacyUI, BrightnessTakesComponentsAsGiven) {
    struct Case {
        std::vector<double> colour;
        bool bright;
    };
    const std::vector<Case> cases = {
        {{1, 1, 1, 1}, false},         // a 0…1 white is dark by this rule
        {{255, 255, 255, 255}, true},  // the default label colour
        {{127, 127, 127}, false},      // the mean must be above 127
        {{128, 127, 127}, true},       // mean 127.33
        {{255, 0, 0}, false},          // mean 85
        {{255, 255, 0, 0}, true},      // the fourth component is not counted
        {{0, 0, 0, 255}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::isBright(c.colour), c.bright) << c.colour[0];
}

TEST(LegacyUI, EmbossOpacitiesFollowBrightness) {
    EXPECT_DOUBLE_EQ(ui::highlightAlpha(true), 0.0784313725490196);
    EXPECT_DOUBLE_EQ(ui::highlightAlpha(false), 0.5490196078431373);
    EXPECT_DOUBLE_EQ(ui::shadowAlpha(true), 0.5019607843137255);
    EXPECT_DOUBLE_EQ(ui::shadowAlpha(false), 0.0784313725490196);
}

TEST(LegacyUI, LabelPlacementByAlignment) {
    struct Case {
        const char* align;
        double left, width, textWidth, centreX;
    };
    const std::vector<Case> cases = {
        {"left", 10, 100, 40, 30},    // left edge at 10
        {"right", 10, 100, 40, 90},   // right edge at 110
        {"center", 10, 100, 40, 60},  // centred on 60
        {"middle", 10, 100, 40, 60},  // unknown alignments centre
        {"center", 0, 0, 40, 0},      // empty bounds: centred on the origin
        {"left", 0, 0, 40, 20},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ui::labelCentreX(c.align, c.left, c.width, c.textWidth), c.centreX) << c.align;
}

TEST(LegacyUI, ParagraphWrapsByBytes) {
    struct Case {
        std::string text;
        std::size_t width;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"one two three", 100, {"one two three "}},
        {"one two three", 8, {"one two ", "three "}},
        // "é" is two bytes: "café" counts 5, so "a " + "café" = 7 > 6 breaks.
        {"a caf\xC3\xA9", 6, {"a ", "caf\xC3\xA9 "}},
        {"a cafe", 6, {"a cafe "}},
        // A lone newline word breaks; one inside a word does not.
        {"one \n two", 100, {"one ", "two "}},
        {"one\ntwo three", 100, {"one\ntwo three "}},
        // Two spaces in a row keep two spaces; a leading space gives no word.
        {"a  b", 100, {"a  b "}},
        {" a", 100, {"a "}},
        {"a ", 100, {"a "}},
        // A newline first closes an empty line.
        {"\n a", 100, {"", "a "}},
        // A word longer than the width still gets a line of its own.
        {"ab longword", 3, {"ab ", "longword "}},
        {"", 10, {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::wrapParagraph(c.text, c.width), c.lines) << c.text;
}

TEST(LegacyUI, ScreenClassSuffixGoesBeforeEveryDot) {
    EXPECT_EQ(ui::withSuffixBeforeDots("bg.png", "_960x540"), "bg_960x540.png");
    EXPECT_EQ(ui::withSuffixBeforeDots("img.v2/bg.png", "_1024x768"), "img_1024x768.v2/bg_1024x768.png");
    EXPECT_EQ(ui::withSuffixBeforeDots("noext", "_960x540"), "noext");
}

}  // namespace
