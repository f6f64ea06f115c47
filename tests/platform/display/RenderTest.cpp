/*
 * Renders small scenes through an engine and compares single pixels with what the geometry
 * predicts. The tests place objects in content units through the display factory, render, and read
 * the window back in pixels, so expected positions are converted by the scale, and by the origin
 * where there are bars. Objects are centred on their position unless a test moves their anchor.
 * Pictures are written to a temporary folder made for each test, and the text tests also compare
 * measured sizes with each other.
 */
#include "platform/app/Engine.h"
#include "platform/display/Display.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Renderer.h"
#include "platform/display/Text.h"
#include "support/TempDir.h"

#include <SDL_image.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

using namespace platform;
namespace fs = std::filesystem;

namespace {
// A 20 × 10 picture: the left half green, the right half blue.
std::string writeFixtureImage(const fs::path& dir) {
    // Two flat colours side by side let a single pixel tell which half landed there, which is how
    // the tests see rotation and mirroring.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 20, 10, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Rect left{0, 0, 10, 10}, right{10, 0, 10, 10};
    SDL_FillRect(s, &left, SDL_MapRGBA(s->format, 0, 255, 0, 255));
    SDL_FillRect(s, &right, SDL_MapRGBA(s->format, 0, 0, 255, 255));
    const std::string path = (dir / "halves.png").string();
    IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    return path;
}

// Pixels carry red in the top byte and alpha in the lowest; dropping alpha turns 0xff0000ff into
// 0xff0000.
std::uint32_t rgb(std::uint32_t rgba) {
    return rgba >> 8;
}

// A temporary folder per test, removed afterwards.
class Render : public ::testing::Test {
protected:
    // Declared before dir, which is initialised from its path.
    testing_support::TempDir temp;
    fs::path dir{temp.path()};
};
}  // namespace

// 960 × 800 pixels: scale 2, the content area from y = 80 to 720, bars above and below.
TEST_F(Render, LetterboxAnchoredRectRotatedImageAndScreenshot) {
    EngineOptions o;
    o.pixelWidth = 960;
    o.pixelHeight = 800;
    Engine engine(o);
    const ScreenMetrics m = engine.screen();
    EXPECT_DOUBLE_EQ(m.scale, 2);
    EXPECT_DOUBLE_EQ(m.originX, 0);
    // 800 pixels are 400 units, 80 more than the content's 320, and half of that lies above y = 0.
    EXPECT_DOUBLE_EQ(m.originY, -40);
    EXPECT_DOUBLE_EQ(m.screenHeight(), 400);

    auto& d = engine.display();
    // With its top-left corner at (10, 10) it covers pixels 20 to 60 across and, after the 40
    // units of bar, 100 to 140 down; the probes at 18 and 62 lie just outside.
    auto red = d.newRect(10, 10, 20, 20);
    red->anchorX = red->anchorY = 0;
    red->setFillColor(1, 0, 0);
    auto inBar = d.newRect(240, -20, 40, 20);  // above the content area: drawn in the top bar
    inBar->setFillColor({1, 1, 0});
    auto image = d.newImage(writeFixtureImage(dir));
    ASSERT_TRUE(image);
    // The centre falls on pixel (480, 400). Turned, the picture is 20 pixels wide and 40 high, so
    // its halves meet at row 400 and column 500 is clear of it.
    image->x = 240;
    image->y = 160;
    image->rotation = 90;  // clockwise: the left (green) half ends up on top

    engine.render();
    Renderer& r = engine.renderer();
    EXPECT_EQ(rgb(r.pixel(5, 5)), 0x000000u) << "empty bar";
    EXPECT_EQ(rgb(r.pixel(480, 40)), 0xffff00u) << "object drawn in the bar";
    EXPECT_EQ(rgb(r.pixel(30, 110)), 0xff0000u) << "inside the anchored rect";
    EXPECT_EQ(rgb(r.pixel(18, 110)), 0x000000u) << "left of the anchored rect";
    EXPECT_EQ(rgb(r.pixel(62, 110)), 0x000000u) << "right of the anchored rect";
    EXPECT_EQ(rgb(r.pixel(480, 390)), 0x00ff00u) << "upper half of the rotated image";
    EXPECT_EQ(rgb(r.pixel(480, 410)), 0x0000ffu) << "lower half of the rotated image";
    EXPECT_EQ(rgb(r.pixel(500, 400)), 0x000000u) << "beside the rotated image";

    const std::string shot = (dir / "shot.png").string();
    ASSERT_TRUE(engine.screenshot(shot));
    // The file is read back to show that the screenshot takes in the whole window, bars included.
    SDL_Surface* back = IMG_Load(shot.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->w, 960);
    EXPECT_EQ(back->h, 800);
    SDL_FreeSurface(back);
}

TEST_F(Render, AlphaAdditiveBlendInvisibleAndMirroredImages) {
    Engine engine;  // 960 × 640: scale 2, no bars
    auto& d = engine.display();
    auto half = d.newRect(20, 20, 20, 20);
    half->alpha = 0.5;
    auto group = d.newGroup();
    group->alpha = 0.5;
    // Its own 0.5 times the group's 0.5 leaves a quarter of white: about 64 of 255.
    auto quarter = d.newRect(60, 20, 20, 20, group.get());
    quarter->alpha = 0.5;  // alphas multiply down the tree
    auto red = d.newRect(100, 20, 20, 20);
    red->setFillColor(1, 0, 0);
    auto green = d.newRect(100, 20, 20, 20);
    green->setFillColor(0, 1, 0);
    // Added to the red rect beneath it, green gives yellow; ordinary blending would hide the red.
    green->blendMode = BlendMode::Additive;
    d.newRect(140, 20, 20, 20)->isVisible = false;
    auto mirrored = d.newImage(writeFixtureImage(dir));
    mirrored->x = 240;
    mirrored->y = 160;
    mirrored->xScale = -1;  // green now on the right

    engine.render();
    Renderer& r = engine.renderer();
    // One channel is enough, as white faded over black has the same value in all three.
    auto grey = [](std::uint32_t px) { return (px >> 24) & 0xff; };
    EXPECT_NEAR(grey(r.pixel(40, 40)), 128, 2);
    EXPECT_NEAR(grey(r.pixel(120, 40)), 64, 2);
    EXPECT_EQ(rgb(r.pixel(200, 40)), 0xffff00u);
    EXPECT_EQ(rgb(r.pixel(280, 40)), 0x000000u);
    EXPECT_EQ(rgb(r.pixel(470, 320)), 0x0000ffu);
    EXPECT_EQ(rgb(r.pixel(490, 320)), 0x00ff00u);
}

TEST_F(Render, ImagesShareOneTexturePerFile) {
    Engine engine;
    const std::string path = writeFixtureImage(dir);
    auto a = engine.display().newImage(path);
    auto b = engine.display().newImage(path, 40, 30);
    ASSERT_TRUE(a && b);
    // The second image has a size of its own, yet both draw from the one texture loaded for the
    // path.
    EXPECT_EQ(a->texture(), b->texture());
    EXPECT_EQ(engine.textures().size(), 1u);
    EXPECT_EQ(a->width(), 20);
    EXPECT_EQ(b->width(), 40);
    EXPECT_EQ(b->contentHeight(), 30);
    EXPECT_EQ(engine.display().newImage((dir / "missing.png").string()), nullptr);
}

TEST_F(Render, TextMeasuresLinesAndWraps) {
    Engine engine;
    auto& d = engine.display();
    TextOptions one;
    one.text = "Hello";
    one.fontSize = 20;
    auto hello = d.newText(one);
    one.text = "Hello, world";
    auto longer = d.newText(one);
    one.text = "Hello\nworld";
    auto twoLines = d.newText(one);
    // Copies the font size; the text is replaced on the next line.
    TextOptions wrapped = one;
    wrapped.text = "one two three four five six";
    wrapped.width = 80;
    auto box = d.newText(wrapped);

    EXPECT_GT(hello->width(), 20);
    EXPECT_GT(longer->width(), hello->width());
    EXPECT_EQ(twoLines->lines().size(), 2u);
    EXPECT_NEAR(twoLines->height(), 2 * hello->height(), 1e-9);
    // A text given a width reports that width, not the width of its longest line.
    EXPECT_EQ(box->width(), 80);
    EXPECT_GE(box->lines().size(), 3u);

    const double before = hello->width();
    // Changing the text measures it again, so it matches an object created with the same words.
    hello->setText("Hello, world");
    EXPECT_DOUBLE_EQ(hello->width(), longer->width());
    EXPECT_GT(hello->width(), before);

    // Drawn white by default: something lights up inside its box, nothing outside.
    hello->x = 240;
    hello->y = 160;
    engine.render();
    int lit = 0;
    // The text is centred on pixel (480, 320), so this walks along its middle row, 60 pixels to
    // each side.
    for (int px = 480 - 60; px < 480 + 60; ++px)
        lit += (engine.renderer().pixel(px, 320) >> 24) > 128;
    EXPECT_GT(lit, 5);
    // 70 pixels above the centre is 35 units, out of reach of a single line of size 20.
    EXPECT_EQ(rgb(engine.renderer().pixel(480, 250)), 0u);
}

TEST_F(Render, ATextShownLargerThanItsLayoutSizeKeepsItsLastGlyphs) {
    Engine engine;  // 2 pixels per unit: laid out at 8, drawn at 16
    TextOptions o;
    o.text = "counter";
    o.font = ZAVRU_RESOURCE_DIR "/assets/Fonts/Galmuri7Zero-Regular.ttf";
    o.fontSize = 8;
    auto text = engine.display().newText(o);
    text->anchorX = 0;
    text->anchorY = 0;
    text->x = 100;
    text->y = 100;
    engine.render();
    // Stays -1 if nothing is lit, which fails the comparison at the end.
    int rightmost = -1;
    for (int py = 200; py < 240; ++py)
        for (int px = 200; px < 400; ++px)
            if ((engine.renderer().pixel(px, py) >> 24) > 128) rightmost = std::max(rightmost, px);
    int w = 0, h = 0;
    // Measured at the 16 pixels it is drawn at, because the width at size 8 doubled need not be
    // the same; a picture cut to that doubled box could lose the end of the last letter.
    TTF_Font* shown = engine.fonts()->get(o.font, 16);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(TTF_SizeUTF8(shown, o.text.c_str(), &w, &h), 0);
    // The last glyph reaches to within its bearing of the line's width at the shown size.
    EXPECT_GE(rightmost, 200 + w - 4) << "line " << w << " px, box " << text->width() * 2 << " px";
}

TEST_F(Render, ShapesFillTheirOutlineAndStrokesTheirEdge) {
    Engine engine;  // 960 × 640: 2 pixels per unit
    auto& d = engine.display();
    // An L: the notch at its top-right stays empty (a fan from the first vertex would fill it).
    const double ell[] = {0, 0, 20, 0, 20, 20, 40, 20, 40, 40, 0, 40};
    // Its 40-unit box is centred on (60, 60), so the outline's origin lies at (40, 40) and the
    // notch spans x 60 to 80, y 40 to 60.
    d.newPolygon(60, 60, ell)->setFillColor(1, 0, 0);
    auto framed = d.newRect(200, 60, 40, 40);
    framed->setFillColor(0, 0, 1);
    // The stroke straddles the edge, two units to each side: for the top edge at y = 40 it covers
    // 38 to 42.
    framed->strokeWidth = 4;
    framed->setStrokeColor(1, 1, 1);
    // The corner's arc is centred on (290, 50) with radius 10; the probe at (281.5, 41.5) is about
    // 12 away, so it lies outside.
    auto round = d.newRoundedRect(300, 60, 40, 40, 10);
    round->setFillColor(0, 1, 0);
    // Skewed: a rotated image inside a group stretched sideways takes the textured quad path.
    auto g = d.newGroup();
    g->x = 400;
    g->y = 200;
    // Stretching after the rotation makes the picture a parallelogram, which no rotation and scale
    // of a rectangle can give.
    g->xScale = 2;
    auto skewed = d.newImage(writeFixtureImage(dir), g.get());
    skewed->rotation = 45;
    skewed->setFillColor(1, 0.5, 1);  // a tint: green comes out half green

    engine.render();
    Renderer& r = engine.renderer();
    // Takes content units; doubling alone is enough because this window has no bars to offset.
    auto at = [&](double cx, double cy) {
        return rgb(r.pixel(static_cast<int>(cx * 2), static_cast<int>(cy * 2)));
    };
    EXPECT_EQ(at(50, 50), 0xff0000u) << "polygon's upper-left arm";
    EXPECT_EQ(at(70, 70), 0xff0000u) << "polygon's lower-right arm";
    EXPECT_EQ(at(70, 57), 0x000000u) << "polygon's notch";
    EXPECT_EQ(at(200, 60), 0x0000ffu) << "rect inside";
    EXPECT_EQ(at(200, 40.5), 0xffffffu) << "rect's stroke on its edge";
    EXPECT_EQ(at(200, 37), 0x000000u) << "beyond the stroke";
    EXPECT_EQ(at(300, 60), 0x00ff00u) << "rounded rect inside";
    EXPECT_EQ(at(281.5, 41.5), 0x000000u) << "rounded corner cut off";
    EXPECT_EQ(at(300, 41.5), 0x00ff00u) << "rounded rect's straight edge";
    // Image point (-5, 0) rotated 45° then stretched 2× sideways lands at (392.9, 196.5); (5, 0) at
    // (407.1, 203.5); (0, 8), beyond the image, at (388.7, 205.7).
    EXPECT_NEAR(static_cast<double>((at(392.9, 196.5) >> 8) & 0xff), 128, 2) << "tinted green half";
    EXPECT_EQ(at(392.9, 196.5) & 0xff00ffu, 0u);
    EXPECT_EQ(at(407.1, 203.5), 0x0000ffu) << "blue half";
    // Image point (9, -4.5), near a corner: only a true parallelogram reaches (419.1, 203.2).
    EXPECT_EQ(at(419.1, 203.2), 0x0000ffu) << "far corner of the parallelogram";
    EXPECT_EQ(at(388.7, 205.7), 0x000000u) << "beyond the skewed image";
}
