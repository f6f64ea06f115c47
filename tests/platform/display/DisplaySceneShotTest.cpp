// One headless picture of every kind of thing this part of the display draws, checked at chosen
// pixels. With ZAVRU_KEEP_SHOTS set to a folder, the picture is also left there to look at.

#include "platform/DisplayFixtures.h"
#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Fills.h"
#include "platform/display/Sprite.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace platform;
using namespace fixtures;

namespace {
class SceneShot : public DisplayTest {};
}  // namespace

TEST_F(SceneShot, SheetFrameSpriteGradientMaskedGroupAndWrappedFill) {
    Engine engine;
    auto& d = engine.display();

    // A wrapped fill over the whole lower band: 16 × 16 checks of red and blue, 40 units a copy.
    d.textureWrapX = d.textureWrapY = TextureWrap::Repeat;
    auto tile = d.newImagePaint(
        writePng(dir / "check.png", 16, 16, [](int x, int y) { return (x < 8) == (y < 8) ? kRed : kBlue; }));
    d.textureWrapX = d.textureWrapY = TextureWrap::ClampToEdge;
    auto floor = d.newRect(240, 280, 480, 80);
    tile->scaleX = 40.0 / 480;
    tile->scaleY = 40.0 / 80;
    floor->paint = tile;

    // A sky gradient at the top, white to blue downwards.
    auto sky = d.newRect(240, 40, 480, 80);
    sky->paint =
        std::make_shared<GradientPaint>(Color{1, 1, 1, 1}, Color{0, 0, 1, 1}, GradientDirection::Down);

    // The trimmed sheet frame, drawn four times its size with its top-left corner at (40, 100).
    auto sheet = d.newImageSheet(writeSheetPng(dir), *sheetRecord());
    auto frame = d.newImage(sheet, 2);
    frame->anchorX = frame->anchorY = 0;
    frame->x = 40;
    frame->y = 100;
    frame->xScale = frame->yScale = 4;  // untrimmed 64 × 40; green 48 × 24 from (48, 116)

    // A sprite cycling blue, yellow, cyan, magenta every 100 ms, 40 units square at (200, 140).
    SpriteSequence cycle;
    cycle.name = "cycle";
    cycle.start = 3;
    cycle.count = 4;
    cycle.time = 400;
    auto sprite = d.newSprite(sheet, {cycle});
    sprite->x = 200;
    sprite->y = 140;
    sprite->setWidth(40);
    sprite->setHeight(40);
    sprite->play();

    // A masked group at (360, 140): a white disc's mask over a red square and an additive green one.
    auto masked = d.newGroup();
    masked->x = 360;
    masked->y = 140;
    d.newRect(0, 0, 60, 60, masked.get())->setFillColor(1, 0, 0);
    auto glow = d.newRect(15, 0, 30, 60, masked.get());
    glow->setFillColor(0, 1, 0);
    glow->blendMode = BlendMode::Additive;
    masked->mask = d.newMask(writePng(dir / "disc.png", 40, 40, [](int x, int y) {
        const double dx = x + 0.5 - 20, dy = y + 0.5 - 20;
        return dx * dx + dy * dy <= 18 * 18 ? kWhite : 0xff000000u;
    }));

    engine.runFrames(15);  // 250 ms: the sprite's third frame, cyan
    const std::string shot = (dir / "scene.png").string();
    ASSERT_TRUE(engine.screenshot(shot));
    if (const char* keep = std::getenv("ZAVRU_KEEP_SHOTS"); keep && *keep) {
        fs::copy_file(shot, fs::path(keep) / "display-scene.png", fs::copy_options::overwrite_existing);
    }

    // Wrapped fill: copies 40 units from the rect's centre (240, 280): checks of 20 units.
    EXPECT_EQ(rgb(at(engine, 210, 250)), 0xff0000u);
    EXPECT_EQ(rgb(at(engine, 230, 250)), 0x0000ffu);
    EXPECT_EQ(rgb(at(engine, 250, 250)), 0xff0000u);
    EXPECT_EQ(rgb(at(engine, 250, 270)), 0x0000ffu);
    EXPECT_EQ(rgb(at(engine, 10, 250)), 0xff0000u) << "copies repeat out to the rect's edge";
    // Gradient: white at the top, blue at the bottom.
    EXPECT_GT(red(at(engine, 240, 1)), 245);
    EXPECT_LT(red(at(engine, 240, 79)), 10);
    EXPECT_GT(blue(at(engine, 240, 79)), 245);
    // Trimmed frame.
    EXPECT_EQ(rgb(at(engine, 44, 104)), 0x000000u) << "trimmed border";
    EXPECT_EQ(rgb(at(engine, 50, 118)), 0x00ff00u);
    EXPECT_EQ(rgb(at(engine, 94, 138)), 0x00ff00u);
    EXPECT_EQ(rgb(at(engine, 98, 138)), 0x000000u) << "trimmed border";
    // Sprite.
    EXPECT_EQ(sprite->frame(), 3u);
    EXPECT_EQ(rgb(at(engine, 200, 140)), 0x00ffffu);
    EXPECT_EQ(rgb(at(engine, 219, 159)), 0x00ffffu);
    EXPECT_EQ(rgb(at(engine, 222, 140)), 0x000000u);
    // Masked group: inside the disc red, and yellow where green is added; outside it nothing.
    EXPECT_EQ(rgb(at(engine, 350, 140)), 0xff0000u);
    EXPECT_EQ(rgb(at(engine, 370, 140)), 0xffff00u);
    EXPECT_EQ(rgb(at(engine, 360 - 25, 140)), 0x000000u);
    EXPECT_EQ(rgb(at(engine, 360 + 20, 140 + 20)), 0x000000u) << "the disc's corner";
}
