// What the renderer leaves out (the unseen) and keeps (pictures of the unchanged) must not change a
// pixel: each scene is drawn with the savings off and on, over the frames that make and reuse the kept
// pictures and after a change, and the whole pictures are compared. The frame's counts say what was
// left out and how many pixels were drawn.

#include "platform/DisplayFixtures.h"
#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/EmbossedText.h"
#include "platform/display/Image.h"
#include "platform/display/Mask.h"
#include "platform/display/Renderer.h"

#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace platform;
using namespace fixtures;

namespace {

// The picture's size in pixels. The content is 480 × 320 units, so a unit is two pixels wide and
// high.
constexpr int kW = 960, kH = 640;

// Draws a new frame and reads it back, so every call also moves the keeping of pictures on by a
// frame. The row pitch passed to SDL is in bytes, four a pixel.
std::vector<Uint32> picture(Engine& engine) {
    engine.render();
    std::vector<Uint32> px(static_cast<std::size_t>(kW) * kH);
    SDL_RenderReadPixels(engine.renderer().sdl(), nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), kW * 4);
    return px;
}

// The largest difference of a channel between the two pictures, and where.
std::string largestDifference(const std::vector<Uint32>& a, const std::vector<Uint32>& b, int& worst) {
    // Starts from zero whatever the caller passed. If the pictures are equal it stays zero and the
    // place named is pixel (0, 0), which then means nothing.
    worst = 0;
    std::size_t where = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            // The channels are made signed before subtracting; unsigned values would wrap round
            // when the second is larger.
            const int d =
                std::abs(static_cast<int>((a[i] >> shift) & 0xff) - static_cast<int>((b[i] >> shift) & 0xff));
            if (d > worst) {
                worst = d;
                where = i;
            }
        }
    }
    // Turns the index back into column and row: 1930 is column 10 of row 2.
    return "at pixel (" + std::to_string(where % kW) + ", " + std::to_string(where / kW) + ")";
}

class DrawSavings : public DisplayTest {
protected:
    // The picture with the savings off, against the first three frames with them on (the kept
    // pictures are made in the second and copied from the third). Kept pictures of texts blend their
    // copies once and so may round a level or two apart.
    void expectSamePictures(Engine& engine, const std::string& what, int tolerance = 0) {
        engine.renderer().setSavings(false);
        const auto plain = picture(engine);
        // The savings stay on afterwards. Tests rely on this when they render once more and read
        // the counts.
        engine.renderer().setSavings(true);
        for (int frame = 1; frame <= 3; ++frame) {
            int worst = 0;
            const std::string where = largestDifference(plain, picture(engine), worst);
            EXPECT_LE(worst, tolerance) << what << ", frame " << frame << ", " << where;
        }
    }
    std::shared_ptr<Rect> rect(Engine& e, double x, double y, double w, double h, Color c,
                               Group* parent = nullptr) {
        auto r = e.display().newRect(x, y, w, h, parent);
        r->fillColor = c;
        return r;
    }
};

// A busy scene of translucent rects and a turned one, so that what is drawn beneath shows.
void scenery(Engine& e, Group* parent) {
    // Eight rects and the turned one below make nine drawing calls, a number the call counts
    // expected in later tests are built on.
    for (int i = 0; i < 8; ++i) {
        auto r = e.display().newRect(30 + i * 50, 40 + i * 30, 90, 60, parent);
        r->setFillColor(i / 8.0, 1 - i / 8.0, 0.5, 0.6);
    }
    auto turned = e.display().newRect(240, 160, 120, 40, parent);
    turned->rotation = 30;
    turned->setFillColor(0.2, 0.4, 0.9);
}

TEST_F(DrawSavings, GroupsOutsideThePictureAreLeftOutAndNothingVisibleIs) {
    Engine engine;
    scenery(engine, nullptr);
    // A long row of cards, most of them far beyond the right edge.
    auto row = engine.display().newGroup();
    for (int i = 0; i < 200; ++i) {
        auto card = engine.display().newGroup(row.get());
        // Card i starts at x = 60 × i - 5, so the cards up to i = 8 (475) reach into the 480 units
        // and the other 191 lie beyond.
        card->x = 20 + i * 60;
        card->y = 250;
        rect(engine, 0, 0, 50, 40, {1, 1, 0, 1}, card.get());
    }
    // Just outside the left edge, but its stroke reaches in; and one a little outside at the top
    // whose turn brings a corner in.
    auto stroked = engine.display().newGroup();
    // The fill is clear and ends at -15 + 14.75 = -0.25, so a test of the fill or of the bare box
    // would wrongly drop the group. Only the stroke is there to be seen.
    auto edge = rect(engine, -15, 100, 29.5, 40, {0, 0, 0, 0}, stroked.get());
    edge->strokeWidth = 4;
    edge->setStrokeColor(1, 1, 1);
    auto turning = engine.display().newGroup();
    // Unturned, the rect would cover y -17..-7 and be out of sight. Turned by 40 degrees it
    // reaches 20 × sin 40 + 5 × cos 40, about 16.7, below its centre, and so comes to y = 4.7.
    turning->y = -12;
    turning->x = 300;
    turning->rotation = 40;
    rect(engine, 0, 0, 40, 10, {1, 0, 1, 1}, turning.get());
    expectSamePictures(engine, "cards, a stroke and a turned group at the edges");
    engine.render();
    EXPECT_GE(engine.renderer().stats().skipped, 180u) << "the cards beyond the picture";
    engine.renderer().setSavings(false);
    engine.render();
    EXPECT_EQ(engine.renderer().stats().skipped, 0u);
}

TEST_F(DrawSavings, NothingBeneathAWholeOpaquePictureIsDrawn) {
    struct Case {
        const char* name;
        std::function<void(Engine&, Group&)> cover;  // made above the scenery in the group
        // Whether what lies beneath may be left out without changing the picture.
        bool covers;
    };
    const Case cases[] = {
        {"an opaque rect over the picture",
         [](Engine& e, Group& g) {
             e.display().newRect(240, 160, 480, 320, &g)->setFillColor(0.3, 0.3, 0.3);
         },
         true},
        {"an opaque image over the picture",
         [this](Engine& e, Group& g) {
             // For an image the answer depends on its pixels: here both colours are opaque, so it
             // covers.
             const auto path =
                 writePng(dir / "opaque.png", 8, 8, [](int x, int y) { return (x + y) % 2 ? kRed : kBlue; });
             auto image = e.display().newImage(path, 480, 320, &g);
             image->x = 240;
             image->y = 160;
         },
         true},
        {"an almost opaque rect",
         [](Engine& e, Group& g) {
             // An alpha of 0.98 is about 250 of 255, so a little of the scenery still shows
             // through.
             e.display().newRect(240, 160, 480, 320, &g)->setFillColor(0.3, 0.3, 0.3, 0.98);
         },
         false},
        {"an opaque rect one unit short",
         [](Engine& e, Group& g) {
             // It covers y 1..320, which leaves a strip one unit, or two pixels, high at the top
             // where the scenery shows.
             e.display().newRect(240, 160.5, 480, 319, &g)->setFillColor(0.3, 0.3, 0.3);
         },
         false},
        {"an image with one clear pixel",
         [this](Engine& e, Group& g) {
             // One clear pixel of 64, stretched over the picture, is a hole of 120 × 80 pixels.
             const auto path = writePng(dir / "holed.png", 8, 8,
                                        [](int x, int y) { return x == 3 && y == 5 ? kClear : kGreen; });
             auto image = e.display().newImage(path, 480, 320, &g);
             image->x = 240;
             image->y = 160;
         },
         false},
        {"an opaque rect in a half transparent group",
         [](Engine& e, Group& g) {
             auto faded = e.display().newGroup(&g);
             // The rect's own colour is opaque, so the alpha has to be taken together with that of
             // its parents.
             faded->alpha = 0.5;
             e.display().newRect(240, 160, 480, 320, faded.get())->setFillColor(0.3, 0.3, 0.3);
         },
         false},
    };
    for (const Case& c : cases) {
        Engine engine;
        auto scene = engine.display().newGroup();
        // The scene's group is made before the popup's and so lies beneath it.
        scenery(engine, scene.get());
        auto popup = engine.display().newGroup();
        c.cover(engine, *popup);
        // Drawn above the cover, so it must still show.
        auto badge = engine.display().newRect(100, 100, 30, 30, popup.get());
        badge->setFillColor(1, 1, 0, 0.7);
        expectSamePictures(engine, c.name);
        engine.render();
        // A copy, because the counts are read again after the next frame.
        const auto saved = engine.renderer().stats();
        engine.renderer().setSavings(false);
        engine.render();
        const auto all = engine.renderer().stats();
        if (c.covers) {
            EXPECT_EQ(saved.calls, 2u) << c.name << ": only the cover and the badge";
            EXPECT_LT(saved.pixels, all.pixels) << c.name;
        } else {
            // Without a cover not a single call may be dropped, not even that of a shape mostly
            // hidden.
            EXPECT_EQ(saved.calls, all.calls) << c.name << " covers nothing";
        }
    }
}

TEST_F(DrawSavings, FullyTransparentDrawingIsLeftOut) {
    Engine engine;
    scenery(engine, nullptr);
    const auto clear = writePng(dir / "clear.png", 6, 6, [](int, int) { return kClear; });
    engine.display().newImage(clear, 200, 200)->x = 200;
    auto faint = engine.display().newRect(100, 100, 80, 80);
    // 0.001 × 255 is about 0.26, which rounds to an alpha of 0.
    faint->setFillColor(1, 1, 1, 0.001);  // less than a level of alpha
    expectSamePictures(engine, "a clear image and a faint rect");
    engine.render();
    // Exactly the image and the faint rect: the translucent scenery must not be counted among
    // them.
    EXPECT_EQ(engine.renderer().stats().skipped, 2u);
}

TEST_F(DrawSavings, EmbossedTextIsKeptAsOnePictureUntilItChanges) {
    Engine engine;
    TextOptions o;
    o.text = "KEPT 530";
    // A position off the pixel grid, so that the kept picture has to preserve the fractional
    // placement as well.
    o.x = 160.3;
    o.y = 100.7;
    o.fontSize = 20;
    auto text = engine.display().newEmbossedText(o);
    text->setFillColor(0.9, 0.6, 0.1);
    text->setEmbossColor({1, 1, 1, 0.8f}, {0, 0, 0, 1});
    scenery(engine, nullptr);
    // The text was made before the scenery and would otherwise lie beneath it.
    text->toFront();
    expectSamePictures(engine, "the embossed text", 3);
    engine.render();
    // Nine calls for the scenery and one for the text, however many layers the embossing has.
    EXPECT_EQ(engine.renderer().stats().calls, 10u) << "the scenery and one copy of the text";

    struct Change {
        const char* name;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"new letters", [&] { text->setText("KEPT 531"); }},
        {"a new colour", [&] { text->setFillColor(0.1, 0.9, 0.1); }},
        {"a new shadow",
         [&] {
             text->setEmbossColor({1, 1, 1, 1}, {0.5f, 0, 0, 1});
         }},
        {"moved by whole pixels", [&] { text->x += 7; }},
        {"moved by a fraction", [&] { text->y += 0.25; }},
        {"faded", [&] { text->alpha = 0.5; }},
        {"larger", [&] { text->xScale = text->yScale = 1.5; }},
    };
    // The changes add up, each made on top of those before it. A picture kept from before a change
    // would differ from the one drawn plainly.
    for (const Change& c : changes) {
        c.make();
        expectSamePictures(engine, c.name, 3);
    }
}

TEST_F(DrawSavings, MaskedPictureIsKeptUntilTheObjectOrItsMaskChanges) {
    Engine engine;
    scenery(engine, nullptr);
    auto group = engine.display().newGroup();
    group->x = 200;
    group->y = 150;
    auto inner = rect(engine, 0, 0, 160, 100, {0.9f, 0.2f, 0.2f, 1}, group.get());
    // A group within the group, so that changes two levels down have to be noticed too.
    auto nested = engine.display().newGroup(group.get());
    auto spot = rect(engine, 30, 10, 40, 40, {0.2f, 0.2f, 0.9f, 0.8f}, nested.get());
    // An ellipse that touches the sides of the picture, white inside and opaque black outside. The
    // distances are fractions of the size, so the limit is 0.5 squared, 0.25; at pixel (0, 0) the
    // sum is about 0.48, which is black.
    group->mask = engine.display().newMask(writePng(dir / "mask.png", 64, 48, [](int x, int y) {
        const double dx = (x + 0.5) / 64 - 0.5, dy = (y + 0.5) / 48 - 0.5;
        return dx * dx + dy * dy <= 0.25 ? kWhite : 0xff000000u;
    }));
    // Doubled, the mask is 128 × 96 units and smaller than the 160 × 100 rect, so it cuts the rect
    // on every side.
    group->maskScaleX = 2;
    group->maskScaleY = 2;
    expectSamePictures(engine, "the masked group");
    engine.render();
    EXPECT_EQ(engine.renderer().stats().calls, 10u) << "the scenery and one copy of the masked picture";

    struct Change {
        const char* name;
        std::function<void()> make;
    };
    // The order matters as the changes add up: the spot has to move before its group is hidden, or
    // the move would change nothing that is seen.
    const Change changes[] = {
        {"a child's colour", [&] { inner->setFillColor(0.1, 0.8, 0.1); }},
        {"a grandchild moved", [&] { spot->x += 3; }},
        {"a grandchild hidden", [&] { nested->isVisible = false; }},
        {"a child added",
         [&] {
             rect(engine, -40, 0, 20, 20, {1, 1, 1, 1}, group.get());
         }},
        {"the mask moved", [&] { group->maskX += 5; }},
        {"the mask turned", [&] { group->maskRotation = 20; }},
        {"the group moved", [&] { group->x += 1; }},
        {"the group faded", [&] { group->alpha = 0.6; }},
    };
    for (const Change& c : changes) {
        c.make();
        expectSamePictures(engine, c.name);
    }
}

// Scaled copies that blend or tint are copied one to one from a copy at the size shown.
TEST_F(DrawSavings, ScaledImagesLookTheSameCopiedFromTheirShownSize) {
    Engine engine;
    scenery(engine, nullptr);
    // Alpha varies from pixel to pixel, so blending errors would show. Red reaches at most 12 × 20
    // = 240 and green 8 × 28 = 224, so neither spills into the channel above it.
    const auto path = writePng(dir / "soft.png", 13, 9, [](int x, int y) {
        return (static_cast<std::uint32_t>((x * 19 + y * 7) % 256) << 24) | (x * 20u << 16) | (y * 28u << 8) |
               0x40u;
    });
    struct Placing {
        double x, y, w, h, rotation;
        TextureFilter filter;
        Color tint;
    };
    // Whole and fractional places, both filters, tints with and without alpha, and images cut by
    // the picture's edges, where a copy at the shown size could be off by a pixel.
    const Placing placings[] = {
        {100, 80, 26, 18, 0, TextureFilter::Nearest, {1, 1, 1, 1}},
        {200.3, 90.6, 39.5, 20.25, 0, TextureFilter::Nearest, {1, 0.5f, 0.5f, 1}},
        {300, 100, 30, 30, 0, TextureFilter::Linear, {1, 1, 1, 0.7f}},
        {5, 200, 60, 40, 0, TextureFilter::Linear, {0.3f, 1, 1, 1}},     // across the left edge
        {470, 300, 50, 50, 0, TextureFilter::Nearest, {1, 1, 1, 0.5f}},  // across the corner
        {240, 160, 40, 20, 25, TextureFilter::Nearest, {1, 1, 1, 1}},    // turned: copied as it is
    };
    for (const Placing& p : placings) {
        auto image = engine.display().newImage(path, p.w, p.h);
        image->x = p.x;
        image->y = p.y;
        image->rotation = p.rotation;
        image->filter = p.filter;
        image->fillColor = p.tint;
    }
    expectSamePictures(engine, "scaled images");
}

TEST_F(DrawSavings, TheFrameCountsThePixelsItDraws) {
    struct Case {
        const char* name;
        std::function<void(Engine&)> make;
        // In pixels of the picture, not units, so an area in units counts four times: 50 × 50
        // units are 10000 pixels.
        double pixels;
    };
    const Case cases[] = {
        {"the whole picture", [](Engine& e) { e.display().newRect(240, 160, 480, 320); }, kW * kH},
        {"half beyond the left edge", [](Engine& e) { e.display().newRect(0, 160, 100, 100); }, 100.0 * 200},
        {"twice, one over the other",
         [](Engine& e) {
             // Pixels drawn over are counted again for each shape, so the count measures the work
             // done and not the area covered.
             e.display().newRect(100, 100, 50, 50)->setFillColor(1, 0, 0, 0.5);
             e.display().newRect(100, 100, 50, 50)->setFillColor(0, 1, 0, 0.5);
         },
         2 * 100.0 * 100},
        {"turned a quarter", [](Engine& e) { e.display().newRect(240, 160, 100, 50)->rotation = 90; },
         200.0 * 100},
        {"turned an eighth", [](Engine& e) { e.display().newRect(240, 160, 100, 50)->rotation = 45; },
         200.0 * 100},
        {"wholly outside", [](Engine& e) { e.display().newRect(-100, 160, 50, 50); }, 0},
    };
    for (const Case& c : cases) {
        Engine engine;
        c.make(engine);
        engine.render();
        // Two percent leaves room for pixels at the edges, and the added 1 keeps a tolerance where
        // 0 is expected. It is still tight enough to tell the shape turned by 45 degrees (20000)
        // from its bounding box (45000).
        EXPECT_NEAR(engine.renderer().stats().pixels, c.pixels, c.pixels * 0.02 + 1) << c.name;
    }
}

TEST_F(DrawSavings, ARecordedFrameReplayedStraightThroughSdlGivesTheSamePicture) {
    Engine engine;
    scenery(engine, nullptr);
    const auto path =
        writePng(dir / "pic.png", 10, 10, [](int x, int y) { return x < y ? kCyan : 0x80ff00ffu; });
    auto image = engine.display().newImage(path, 60, 40);
    image->x = 300;
    image->y = 200;
    image->rotation = 15;
    auto clipped = engine.display().newGroup();
    // The rect covers -30..70 × -35..65 of the group and is cut on all four sides, so the replay
    // is right only if the clip is recorded too.
    clipped->clip = Bounds::of(0, 0, 40, 30);
    clipped->x = 50;
    clipped->y = 250;
    rect(engine, 20, 15, 100, 100, {0.5f, 0.5f, 1, 1}, clipped.get());
    Renderer& r = engine.renderer();
    std::vector<DrawCall> calls;
    // The renderer writes to this list until it is given null, so the list must outlive the
    // recording.
    r.record(&calls);
    const auto drawn = picture(engine);
    r.record(nullptr);
    // Nine calls for the scenery, one for the image and one for the clipped rect.
    ASSERT_GE(calls.size(), 11u);
    // The target still holds the picture just drawn. Without wiping it to black, a replay that
    // drew nothing would pass as equal.
    SDL_RenderSetClipRect(r.sdl(), nullptr);
    SDL_SetRenderDrawBlendMode(r.sdl(), SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r.sdl(), 0, 0, 0, 255);
    SDL_RenderClear(r.sdl());
    Renderer::replay(r.sdl(), calls);
    std::vector<Uint32> replayed(drawn.size());
    SDL_RenderReadPixels(r.sdl(), nullptr, SDL_PIXELFORMAT_ARGB8888, replayed.data(), kW * 4);
    int worst = 0;
    const std::string where = largestDifference(drawn, replayed, worst);
    EXPECT_EQ(worst, 0) << where;
}

}  // namespace
