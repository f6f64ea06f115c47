/*
 * Checks how fills come out as pixels: gradients, tiled and clamped image paints, grayscale and
 * additive images, embossed text, and fills or masks given infinite or huge numbers. The tests
 * build a scene through an Engine's display factory, call render() and read colours back with at()
 * in content units, or with renderer().pixel() in screen pixels, two to a content unit. Those that
 * change a property render again before sampling. The fixture adds a two-pixel picture and a
 * sampler that turns a row of points into a string, so a tiling pattern can be compared at a
 * glance.
 */
#include "platform/display/Fills.h"

#include "platform/DisplayFixtures.h"
#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Image.h"
#include "platform/display/Text.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace platform;
using namespace fixtures;

namespace {
class Fills : public DisplayTest {
protected:
    // 2 × 1 pixels: red, blue.
    std::string halves() {
        // Stretched to a copy 20 units wide, each of the two pixels covers 10 units, which is why
        // the sample points below lie 10 apart.
        return writePng(dir / "halves.png", 2, 1, [](int x, int) { return x == 0 ? kRed : kBlue; });
    }
    // Colour names along a row of content points: 'r', 'b' or '?' for anything else.
    std::string row(Engine& engine, double y, std::initializer_list<double> xs) {
        std::string out;
        for (double x : xs) {
            // The match is exact, so a blended or background pixel becomes '?'. Sample points
            // should stay clear of the edges between red and blue.
            const std::uint32_t c = rgb(at(engine, x, y));
            out += c == 0xff0000u ? 'r' : c == 0x0000ffu ? 'b' : '?';
        }
        return out;
    }
};
}  // namespace

// The samples lie 2 units inside the 100-unit rect, so about 2 % into the gradient: the near
// colour is still about 250 of 255 and the other about 5. That is what the limits 240 and 15 leave
// room for.
TEST_F(Fills, GradientDirections) {
    struct Case {
        const char* name;
        Point nearFrom, nearTo;  // content points by the first and by the second colour
    };
    // A 100 × 100 rect centred on (240, 160): 190..290 × 110..210.
    const Case cases[] = {
        {"down", {240, 112}, {240, 208}},
        {"up", {240, 208}, {240, 112}},
        {"right", {192, 160}, {288, 160}},
        {"left", {288, 160}, {192, 160}},
    };
    for (const auto& c : cases) {
        // A new engine for each direction, so no rect of an earlier case is in the picture.
        Engine engine;
        auto rect = engine.display().newRect(240, 160, 100, 100);
        GradientDirection d{};
        ASSERT_TRUE(gradientDirectionFrom(c.name, d));
        rect->paint = std::make_shared<GradientPaint>(Color{1, 0, 0, 1}, Color{0, 0, 1, 1}, d);
        engine.render();
        const std::uint32_t from = at(engine, c.nearFrom.x, c.nearFrom.y),
                            to = at(engine, c.nearTo.x, c.nearTo.y);
        // The centre is halfway in all four directions, so both channels should be near 128
        // whichever way the gradient runs.
        const std::uint32_t mid = at(engine, 240, 160);
        EXPECT_GT(red(from), 240) << c.name;
        EXPECT_LT(blue(from), 15) << c.name;
        EXPECT_GT(blue(to), 240) << c.name;
        EXPECT_LT(red(to), 15) << c.name;
        EXPECT_NEAR(red(mid), 128, 8) << c.name << ": halfway";
        EXPECT_NEAR(blue(mid), 128, 8) << c.name << ": halfway";
    }
    // An unknown name is reported through the return value.
    GradientDirection d{};
    EXPECT_FALSE(gradientDirectionFrom("diagonal", d));
}

// An 80 × 20 rect from x 200 to 280; copies 20 wide (scale 0.25) centred: 230..250 is one copy,
// so 200..210 is the blue half of the copy at 190..210.
TEST_F(Fills, RepeatWrapTilesCopiesAndTheOffsetShiftsThem) {
    Engine engine;
    // Set before the paint is made: a new paint takes the display's wrap modes at that moment.
    // Only X is changed, so wrapY below is still ClampToEdge.
    engine.display().textureWrapX = TextureWrap::Repeat;
    auto rect = engine.display().newRect(240, 160, 80, 20);
    auto paint = engine.display().newImagePaint(halves());
    ASSERT_TRUE(paint);
    EXPECT_EQ(paint->wrapX, TextureWrap::Repeat);
    EXPECT_EQ(paint->wrapY, TextureWrap::ClampToEdge);
    paint->scaleX = 0.25;
    rect->paint = paint;
    // The points at 195 and 285 lie outside the rect and must read '?'; the other eight are the
    // middles of the half copies between 200 and 280.
    const auto xs = {195.0, 205.0, 215.0, 225.0, 235.0, 245.0, 255.0, 265.0, 275.0, 285.0};
    engine.render();
    EXPECT_EQ(row(engine, 160, xs), "?brbrbrbr?");

    // Half a copy to the right, through the property a tween would animate.
    ASSERT_TRUE(rect->setProperty("fillX", 0.5));
    double v = 0;
    ASSERT_TRUE(rect->getProperty("fillX", v));
    // The property reads and writes the paint itself. An offset of 0.5 is half of a 20-unit copy,
    // so the middle copy moves from 230..250 to 240..260 and 245 turns from blue to red.
    EXPECT_EQ(v, 0.5);
    EXPECT_EQ(paint->x, 0.5);
    engine.render();
    EXPECT_EQ(row(engine, 160, xs), "?rbrbrbrb?");

    // A whole copy further is the same picture: the offset wraps.
    rect->setProperty("fillX", 1.5);
    // 1.5 copies are 30 units, which is the earlier 10 plus one full period of 20.
    engine.render();
    EXPECT_EQ(row(engine, 160, xs), "?rbrbrbrb?");

    EXPECT_TRUE(rect->setProperty("fillScaleX", 0.5));
    EXPECT_EQ(paint->scaleX, 0.5);
    // Names that are not fill properties are refused.
    EXPECT_FALSE(rect->setProperty("fillColour", 1));
    rect->paint = nullptr;
    EXPECT_FALSE(rect->getProperty("fillX", v)) << "no paint, no fill properties";
}

// Both rects have the same size and scale and differ in wrap mode and rotation. The clamped one
// has a single copy at 230..250, with red continued to its left and blue to its right.
TEST_F(Fills, ClampStretchesTheEdgePixelsAndARotatedRectStillTiles) {
    Engine engine;
    auto clamped = engine.display().newRect(240, 100, 80, 20);
    auto paint = engine.display().newImagePaint(halves());
    paint->scaleX = 0.25;
    clamped->paint = paint;
    // Changed only after the first paint was made, which therefore keeps clamping; the second one
    // repeats.
    engine.display().textureWrapX = TextureWrap::Repeat;
    auto turned = engine.display().newRect(240, 220, 80, 20);
    auto repeat = engine.display().newImagePaint(halves());
    repeat->scaleX = 0.25;
    turned->paint = repeat;
    // Half a turn about x 240 swaps 205 with 275, so the row starts with red where the unturned
    // rect starts with blue.
    turned->rotation = 180;  // mirrored in x: the textured-quad path
    engine.render();
    EXPECT_EQ(row(engine, 100, {205, 225, 235, 245, 255, 275}), "rrrbbb");
    EXPECT_EQ(row(engine, 220, {205, 215, 225, 235, 245, 255, 265, 275}), "rbrbrbrb");
}

// Four images use effects or blending side by side in one render, so a grey or additive state that
// leaked from one draw into the next would show in a neighbour.
TEST_F(Fills, GrayscaleImageAndAdditiveImage) {
    Engine engine;
    const std::string path = writePng(dir / "red.png", 10, 10, [](int, int) { return kRed; });
    auto grey = engine.display().newImage(path);
    grey->x = 100;
    grey->y = 100;
    grey->effect = ImageEffect::Grayscale;
    auto plain = engine.display().newImage(path);  // same texture, untouched
    plain->x = 140;
    plain->y = 100;
    // Made before the additive image at the same place, so it is drawn first and there is green to
    // add to.
    auto under = engine.display().newRect(200, 100, 10, 10);
    under->setFillColor(0, 1, 0);
    auto added = engine.display().newImage(path);
    added->x = 200;
    added->y = 100;
    added->blendMode = BlendMode::Additive;
    auto sheet = engine.display().newImageSheet(writeSheetPng(dir), *sheetRecord());
    auto greyFrame = engine.display().newImage(sheet, 2);  // the green trimmed frame
    greyFrame->x = 300;
    greyFrame->y = 100;
    greyFrame->effect = ImageEffect::Grayscale;
    engine.render();
    // The 12 × 6 packed pixels of this frame cover 294..306 × 99..105, so (300, 101) is inside
    // them, while (293, 97) lies in the trimmed border.
    const std::uint32_t f = at(engine, 300, 101);
    EXPECT_NEAR(green(f), 150, 1);  // 0.587 × 255, only the frame's own pixels
    EXPECT_EQ(red(f), green(f));
    EXPECT_EQ(rgb(at(engine, 293, 97)), 0u) << "still drawn at its trimmed offset";
    const std::uint32_t g = at(engine, 100, 100);
    EXPECT_NEAR(red(g), 76, 1);  // 0.299 × 255
    EXPECT_EQ(red(g), green(g));
    EXPECT_EQ(red(g), blue(g));
    EXPECT_EQ(rgb(at(engine, 140, 100)), 0xff0000u);
    EXPECT_EQ(rgb(at(engine, 200, 100)), 0xffff00u) << "red added to green";
}

// With letters and background the same grey, near 128, a pixel above 200 or below 50 can only come
// from the emboss colours.
TEST_F(Fills, EmbossedTextDrawsAHighlightAndAShadow) {
    Engine engine;
    auto back = engine.display().newRect(240, 160, 480, 320);
    back->setFillColor(0.5, 0.5, 0.5);
    TextOptions o;
    o.text = "EMBOSS";
    o.fontSize = 24;
    o.x = 240;
    o.y = 160;
    auto text = engine.display().newEmbossedText(o);
    text->setFillColor(0.5, 0.5, 0.5);  // the letters themselves vanish into the background
    engine.render();
    int highlight = 0, shadow = 0;
    // These are screen pixels: 320..640 × 280..360 is 160..320 × 140..180 in content units, around
    // the text's centre.
    for (int py = 280; py < 360; ++py) {
        for (int px = 320; px < 640; ++px) {
            const std::uint32_t c = engine.renderer().pixel(px, py);
            highlight += red(c) > 200;
            shadow += red(c) < 50;
        }
    }
    EXPECT_GT(highlight, 20);
    EXPECT_GT(shadow, 20);

    // Both emboss colours become the background grey, so no bright pixel may be left.
    text->setEmbossColor({0.5, 0.5, 0.5, 1}, {0.5, 0.5, 0.5, 1});
    engine.render();
    highlight = 0;
    for (int py = 280; py < 360; ++py) {
        for (int px = 320; px < 640; ++px)
            highlight += red(engine.renderer().pixel(px, py)) > 200;
    }
    EXPECT_EQ(highlight, 0) << "the emboss colours are the ones set";
}

TEST_F(Fills, NonsenseFillAndMaskNumbersDrawNothingInsteadOfFailing) {
    Engine engine;
    engine.display().textureWrapX = TextureWrap::Repeat;
    auto rect = engine.display().newRect(240, 160, 80, 20);
    auto paint = engine.display().newImagePaint(halves());
    rect->paint = paint;
    auto masked = engine.display().newRect(100, 100, 40, 40);
    masked->setFillColor(1, 0, 0);
    masked->mask = engine.display().newMask(halves());
    const double nonsense[] = {std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN(), 1e300};
    for (double v : nonsense) {
        // Offset and scale are spoiled together, so arithmetic that combines them meets infinity,
        // NaN and overflow as well.
        paint->x = paint->scaleX = v;
        masked->maskX = masked->maskScaleX = v;
        engine.render();  // the sanitizers watch every conversion on the way
        EXPECT_EQ(rgb(at(engine, 240, 160)), 0u) << v;
        // 1e300 is finite, so for the mask that round only requires render() to get through; its
        // pixel is not checked.
        if (!std::isfinite(v)) {
            EXPECT_EQ(rgb(at(engine, 100, 100)), 0u) << v;
        }
    }
}
