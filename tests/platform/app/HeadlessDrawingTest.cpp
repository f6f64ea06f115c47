// Headless frames are drawn only when something reads the picture: what is read must be what a
// run that draws every frame shows.

#include "platform/DisplayFixtures.h"
#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Renderer.h"
#include "platform/display/Sprite.h"
#include "platform/display/Text.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

using namespace platform;
using namespace fixtures;

namespace {

// Reads the whole file in binary mode, so no byte is translated. A file that cannot be opened
// gives an empty string, and for this reason the test checks for emptiness before it compares: two
// missing pictures would count as equal.
std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs the same animated scene twice, once drawn in each frame and once drawn only for two
// screenshots. Since the scene is built by the same code and depends only on the frame, any
// difference between the pictures comes from the skipped drawing.
class HeadlessDrawing : public DisplayTest {
protected:
    // A scene that changes every frame: a text counting frames, a rect moving, a rotating
    // half-transparent rect, a playing sprite, a masked circle whose mask slides, additive light.
    void build(Engine& engine) {
        auto& d = engine.display();
        auto sky = d.newRect(240, 160, 480, 320);
        sky->setFillColor(0.1, 0.2, 0.4);
        auto mover = d.newRect(0, 100, 30, 30);
        mover->setFillColor(1, 0.5, 0);
        auto spinner = d.newRect(240, 160, 120, 20);
        spinner->setFillColor(0, 1, 0.5, 0.5);
        TextOptions t;
        t.text = "frame 0";
        t.x = 100;
        t.y = 30;
        t.fontSize = 16;
        auto label = d.newText(t);

        auto sheet = d.newImageSheet(writeSheetPng(dir), *sheetRecord());
        // ASSERT_TRUE returns from the function it stands in, so build must return void. A failure
        // here leaves build early, without the enterFrame listener, but does not stop the caller.
        ASSERT_TRUE(sheet);
        SpriteSequence s;
        s.name = "cycle";
        s.start = 3;
        s.count = 4;
        s.time = 400;
        auto sprite = d.newSprite(sheet, {s});
        ASSERT_TRUE(sprite);
        sprite->x = 400;
        sprite->y = 60;
        sprite->xScale = sprite->yScale = 8;
        sprite->play();

        auto holder = d.newGroup();
        d.newCircle(360, 240, 50, holder.get())->setFillColor(1, 1, 1);
        // The left 10 of the 20 columns are white and the rest black, so sliding the mask changes
        // which part of the circle can be seen.
        holder->mask = d.newMask(
            writePng(dir / "mask.png", 20, 20, [](int x, int) { return x < 10 ? kWhite : 0xff000000u; }));
        ASSERT_TRUE(holder->mask);
        holder->maskX = 330;
        holder->maskY = 240;
        holder->maskScaleX = holder->maskScaleY = 4;
        auto glow = d.newCircle(120, 240, 40);
        glow->setFillColor(0.6, 0.2, 0.1, 0.7);
        glow->blendMode = BlendMode::Additive;

        // The listener outlives this function, so it copies the handles to the objects. The engine
        // is captured by reference and has to outlive the frames.
        engine.runtime().addEventListener("enterFrame", [=, &engine](mv::Args) {
            const auto f = static_cast<double>(engine.frameCount());
            // Each value is computed from the frame number and not added up, so frame 100 looks
            // the same in both runs. The rect stands at 300 in frame 100 and, since 600 wraps at
            // 480, at 120 in frame 200.
            mover->x = std::fmod(f * 3, 480);
            spinner->rotation = f * 7;
            label->setText("frame " + std::to_string(engine.frameCount()));
            holder->maskX = 330 + std::fmod(f, 60);
            glow->alpha = 0.3 + 0.7 * std::fmod(f, 10) / 10;
            return false;
        });
    }

    // Runs 200 frames and writes frames 100 and 200; `everyFrame` reads a pixel each frame, which
    // draws it, as a window does.
    std::vector<std::string> shots(const std::string& name, bool everyFrame) {
        Engine engine;
        engine.renderer();
        build(engine);
        std::vector<std::string> paths;
        bool skippedSome = false;
        // Render is the last phase, so the enterFrame listener has already moved the scene and a
        // picture taken here shows the current frame.
        engine.addFrameStep(FramePhase::Render, [&](double) {
            if (everyFrame) engine.renderer().pixel(0, 0);
            if (engine.frameCount() % 100 != 0) {
                // Asked after the pixel read above, so it stays false in a run that draws each
                // frame. In the other run it proves that drawing really was put off; otherwise the
                // comparison of the two runs would show nothing.
                skippedSome |= engine.renderer().renderPending();
                return;
            }
            paths.push_back(dir / (name + "-" + std::to_string(engine.frameCount()) + ".png"));
            EXPECT_TRUE(engine.renderer().savePng(paths.back()));
        });
        engine.runFrames(200);
        EXPECT_EQ(skippedSome, !everyFrame) << "frames nobody reads are left undrawn";
        return paths;
    }
};

TEST_F(HeadlessDrawing, ScreenshotsOfASkippingRunEqualThoseOfARunThatDrawsEveryFrame) {
    const auto drawn = shots("drawn", true);
    const auto skipped = shots("skipped", false);
    ASSERT_EQ(drawn.size(), 2u);
    ASSERT_EQ(skipped.size(), 2u);
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const std::string a = bytesOf(drawn[i]), b = bytesOf(skipped[i]);
        ASSERT_FALSE(a.empty());
        // Compared as a plain truth value, so that a failure does not print two whole PNG files.
        EXPECT_TRUE(a == b) << "screenshot " << i << " differs";
    }
    EXPECT_NE(bytesOf(drawn[0]), bytesOf(drawn[1])) << "the scene moves, so a stale picture would show";
}

TEST_F(HeadlessDrawing, APixelReadAfterUndrawnFramesShowsTheLatestTree) {
    Engine engine;
    auto& r = engine.renderer();
    auto rect = engine.display().newRect(50, 50, 20, 20);
    rect->setFillColor(1, 0, 0);
    engine.runFrames(3);
    // Three frames have run and nothing has read the picture, so the drawing is still owed. The
    // read on the next line has to make up for it.
    EXPECT_TRUE(r.renderPending());
    EXPECT_EQ(rgb(at(engine, 50, 50)), 0xff0000u);
    EXPECT_FALSE(r.renderPending()) << "reading drew the frame";

    // The picture was just drawn with the rect at 50. If the next read reused it, the old place
    // would still be red.
    rect->x = 200;
    engine.runFrame();
    EXPECT_EQ(rgb(at(engine, 50, 50)), 0u) << "the rect moved away";
    EXPECT_EQ(rgb(at(engine, 200, 50)), 0xff0000u);
}

TEST_F(HeadlessDrawing, DrawingOnTheRendererFirstDrawsThePendingFrame) {
    Engine engine;
    auto& r = engine.renderer();
    engine.display().newRect(100, 100, 40, 40)->setFillColor(0, 0, 1);
    engine.runFrame();
    // Drawn on top of the frame, not wiped by it when the frame is drawn later.
    r.fillRect(Bounds::of(0, 0, 20, 20), engine.screen().contentToPixels() * Affine::translate(90, 90),
               Color{0, 1, 0, 1}, BlendMode::Normal);
    // The blue rect covers 80 to 120 both ways and the green one 90 to 110. The point at 95 lies
    // in both and must be green, which holds only if the frame was drawn before fillRect. The
    // point at 115 lies in the blue rect alone and shows that the frame was drawn at all.
    EXPECT_EQ(rgb(at(engine, 95, 95)), 0x00ff00u);
    EXPECT_EQ(rgb(at(engine, 115, 115)), 0x0000ffu);
}

TEST_F(HeadlessDrawing, TextsKnowTheirSizeWithoutBeingDrawn) {
    Engine engine;
    TextOptions t;
    t.text = "measured";
    t.fontSize = 20;
    auto text = engine.display().newText(t);
    // No frame runs anywhere in this test, so both sizes come from measuring the text. The first
    // width is kept as a number because the object changes below.
    const double w = text->width();
    EXPECT_GT(w, 20);
    EXPECT_GT(text->height(), 10);
    text->setText("measured, and longer");
    EXPECT_GT(text->width(), w) << "the size follows the text before any frame is drawn";
}

}  // namespace
