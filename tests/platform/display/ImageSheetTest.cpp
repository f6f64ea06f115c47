/*
 * Checks image sheets, from the record that describes the frames to the pixels an image of one
 * frame draws. A sheet is made from a PNG and a record, an image is made from the sheet and a
 * frame number counted from 1, and sizes, bounds and rendered pixels are then compared with the
 * frame's numbers. Much of it turns on frame 2, whose 12 × 6 packed pixels stand for a 16 × 10
 * rectangle with an offset of 2 right and 4 down. Other tests cover sharing of the texture, bad
 * records and the late reading of the picture.
 */
#include "platform/display/ImageSheet.h"

#include "platform/DisplayFixtures.h"
#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace platform;
using namespace fixtures;

namespace {
class Sheets : public DisplayTest {
protected:
    // Each call writes the PNG again and makes a new ImageSheet. The check is EXPECT because
    // gtest's ASSERT macros return without a value and cannot stand in a function that returns
    // one; a null sheet is still handed to the caller.
    std::shared_ptr<ImageSheet> sheet(Engine& engine) {
        auto s = engine.display().newImageSheet(writeSheetPng(dir), *sheetRecord());
        EXPECT_TRUE(s);
        return s;
    }
};
}  // namespace

// Layout and touches go by the 16 × 10 rectangle, while drawing covers only the packed part inside
// it.
TEST_F(Sheets, TrimmedFrameStandsForItsUntrimmedRectangle) {
    Engine engine;
    auto image = engine.display().newImage(sheet(engine), 2);
    ASSERT_TRUE(image);
    image->x = 100;
    image->y = 50;
    EXPECT_TRUE(image->untrimmed());
    EXPECT_EQ(image->width(), 16);
    EXPECT_EQ(image->height(), 10);
    EXPECT_EQ(image->trimWidth(), 12);
    EXPECT_EQ(image->trimHeight(), 6);
    // The anchor (centre) is the untrimmed rectangle's: 92..108 across, 45..55 down.
    const Bounds b = image->contentBounds();
    EXPECT_DOUBLE_EQ(b.xMin, 92);
    EXPECT_DOUBLE_EQ(b.xMax, 108);
    EXPECT_DOUBLE_EQ(b.yMin, 45);
    EXPECT_DOUBLE_EQ(b.yMax, 55);
    // Scale changes the content width, 16 × 2 = 32, and is put back to 1 because the pixel
    // positions below assume it.
    image->xScale = 2;
    EXPECT_DOUBLE_EQ(image->contentWidth(), 32);
    image->xScale = 1;

    // The packed pixels lie 2 right and 4 down inside it: 94..106 across, 49..55 down.
    engine.render();
    EXPECT_EQ(rgb(at(engine, 93, 50)), 0x000000u) << "left border cut off by the packer";
    EXPECT_EQ(rgb(at(engine, 94.5, 49.5)), 0x00ff00u);
    EXPECT_EQ(rgb(at(engine, 105.5, 54.5)), 0x00ff00u);
    EXPECT_EQ(rgb(at(engine, 100, 48)), 0x000000u) << "top border cut off by the packer";
    EXPECT_EQ(rgb(at(engine, 107, 50)), 0x000000u) << "right border cut off by the packer";
    // The point (93, 46) shows nothing but lies within 92..108 × 45..55.
    EXPECT_TRUE(image->hitsContentPoint({93, 46})) << "touches use the untrimmed rectangle";
}

// The untrimmed rectangle starts at (20, 20). Doubling the width from 16 to 32 turns the offset 2
// into 4 and the drawn 12 into 24, so green covers 24..48 across; downwards nothing is stretched
// and it covers 24..30.
TEST_F(Sheets, TopLeftAnchorAndResizeStretchTheOffsetToo) {
    Engine engine;
    auto image = engine.display().newImage(sheet(engine), 2);
    image->anchorX = image->anchorY = 0;
    image->x = 20;
    image->y = 20;
    image->setWidth(32);  // twice as wide: the drawn part and its offset double across
    EXPECT_EQ(image->width(), 32);
    EXPECT_EQ(image->trimWidth(), 24);
    EXPECT_EQ(image->height(), 10);
    engine.render();
    // The four samples lie half a unit to either side of the left edge at 24 and the right edge at
    // 48.
    EXPECT_EQ(rgb(at(engine, 23.5, 25)), 0x000000u);
    EXPECT_EQ(rgb(at(engine, 24.5, 24.5)), 0x00ff00u);
    EXPECT_EQ(rgb(at(engine, 47.5, 29.5)), 0x00ff00u);
    EXPECT_EQ(rgb(at(engine, 48.5, 25)), 0x000000u);
}

TEST_F(Sheets, KeepTrimmedSizeShowsThePackedPixelsAlone) {
    Engine engine;
    auto s = sheet(engine);
    // With the last argument true the image is the packed rectangle itself: 12 × 6 centred on
    // (100, 50) covers 94..106 × 47..53, without the 4-unit shift down.
    auto packed = engine.display().newImage(s, 2, nullptr, true);
    packed->x = 100;
    packed->y = 50;
    EXPECT_FALSE(packed->untrimmed());
    EXPECT_EQ(packed->width(), 12);
    EXPECT_EQ(packed->height(), 6);
    engine.render();
    EXPECT_EQ(rgb(at(engine, 94.5, 47.5)), 0x00ff00u);
    EXPECT_EQ(rgb(at(engine, 93.5, 47.5)), 0x000000u);

    auto plain = engine.display().newImage(s, 1);  // an untrimmed frame is its packed rectangle
    EXPECT_FALSE(plain->untrimmed());
    EXPECT_EQ(plain->width(), 8);
}

// Valid numbers run from 1 to frameCount(). Both 0 and 8 give a null frame and a null image, not
// an error.
TEST_F(Sheets, FramesAreNumberedFromOneAndShareTheFileTexture) {
    Engine engine;
    auto a = sheet(engine);
    auto b = sheet(engine);
    EXPECT_EQ(a->frameCount(), 7u);
    EXPECT_EQ(a->frame(0), nullptr);
    EXPECT_EQ(a->frame(8), nullptr);
    EXPECT_EQ(a->frame(7)->width, 8);
    EXPECT_EQ(engine.display().newImage(a, 8), nullptr);
    EXPECT_EQ(engine.display().newImage(a, 0), nullptr);
    // Two sheets made from the same path hold one texture, and the engine's texture store counts
    // it once.
    EXPECT_EQ(a->texture(), b->texture());
    EXPECT_EQ(engine.textures().size(), 1u);
    EXPECT_EQ(engine.display().newImageSheet((dir / "missing.png").string(), *sheetRecord()), nullptr);
}

// The ratio of texture pixels to sheet units is 2 both ways, so frame (4, 0, 6, 3) becomes the
// pixels (8, 0, 12, 6).
TEST_F(Sheets, FrameRectanglesScaleToALargerTexture) {
    Engine engine;
    auto texture = engine.textures().load(writeSheetPng(dir));  // 48 × 8 pixels for a 24 × 4 sheet
    auto record = mv::record(
        {{"frames", mv::list({frame(4, 0, 6, 3)})}, {"sheetContentWidth", 24}, {"sheetContentHeight", 4}});
    auto s = ImageSheet::fromRecord(texture, *record);
    // Frame rectangles are stored in sheet units; this call converts one for drawing, while the
    // image's width stays at 6.
    const SDL_Rect px = s->texturePixels(*s->frame(1));
    EXPECT_EQ(px.x, 8);
    EXPECT_EQ(px.y, 0);
    EXPECT_EQ(px.w, 12);
    EXPECT_EQ(px.h, 6);
    auto image = engine.display().newImage(s, 1);
    EXPECT_EQ(image->width(), 6) << "sizes stay in content units";
}

// The message has to name the offending frame, counted from 1. In the second case frame 1 fits and
// frame 2 reaches 44 + 8 = 52 on a sheet 48 wide.
TEST_F(Sheets, MalformedSheetRecordsStopWithAMessage) {
    Engine engine;
    auto texture = engine.textures().load(writeSheetPng(dir));
    struct Case {
        const char* what;
        mv::TablePtr record;
        const char* message;
    };
    // Supplies valid sheet sizes, so the frame list is the only thing wrong in the cases that use
    // it.
    auto withFrames = [](mv::TablePtr frames) {
        return mv::record({{"frames", frames}, {"sheetContentWidth", 48}, {"sheetContentHeight", 8}});
    };
    const Case cases[] = {
        {"no frames list", mv::record({{"sheetContentWidth", 48}}), "no frames list"},
        {"frame beyond the sheet", withFrames(mv::list({frame(0, 0, 8, 8), frame(44, 0, 8, 4)})),
         "frame 2 lies outside the sheet"},
        {"frame without size", withFrames(mv::list({frame(0, 0, 0, 8)})), "frame 1 has no size"},
        {"frame not a record", withFrames(mv::list({mv::Value(3)})), "frame 1 is not a record"},
    };
    for (const auto& c : cases) {
        try {
            // Reaching the next line means nothing was thrown. ADD_FAILURE records that and lets
            // the remaining cases run.
            ImageSheet::fromRecord(texture, *c.record);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const mv::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

// A sheet's picture is read when it is first drawn: made and placed, it costs its size only, and
// drawn it shows the file's own pixels.
TEST_F(Sheets, ThePictureIsReadWhenFirstDrawn) {
    Engine engine;
    // Asked for before the count is taken, so that whatever the renderer sets up is not mistaken
    // for the picture's bytes.
    engine.renderer();
    const std::size_t before = Texture::liveBytes();
    auto s = sheet(engine);
    ASSERT_TRUE(s && s->texture());
    EXPECT_EQ(s->texture()->width(), 48) << "the size is known from the file's header";
    EXPECT_EQ(s->texture()->height(), 8);
    auto image = engine.display().newImage(s, 1);
    image->x = 100;
    image->y = 50;
    engine.runFrame();
    // Has to come before the at() call below, since by the end of that call the picture has been
    // read and the count has grown.
    EXPECT_EQ(Texture::liveBytes(), before) << "nothing drawn, nothing read";
    EXPECT_EQ(rgb(at(engine, 100, 50)), 0xff0000u) << "the first frame shown draws the file's pixels";
    EXPECT_GT(Texture::liveBytes(), before);

    // A file that is not a PNG is read at once (and refused when unreadable), as before.
    const std::string text = (dir / "not-a-picture.png").string();
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the sheet tries to read it.
    std::ofstream(text) << "not a picture";
    EXPECT_EQ(engine.display().newImageSheet(text, *sheetRecord()), nullptr);
}
