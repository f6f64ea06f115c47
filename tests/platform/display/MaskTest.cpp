/*
 * Checks masks by what stays visible: white parts of the mask picture show the content, black
 * parts and everything beyond the picture hide it. The tests give a group or an object a mask that
 * is white on its left half, move it through the mask properties or through the object's own
 * transform, render and sample on both sides of the edges. Nested masks, half-transparent and
 * additive content, and touch hits are held to the same picture, so what cannot be seen in a
 * masked group cannot be touched there either.
 */
#include "platform/display/Mask.h"

#include "platform/DisplayFixtures.h"
#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"
#include "platform/input/Input.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace platform;
using namespace fixtures;

namespace {
class Masks : public DisplayTest {
protected:
    // 20 × 20: white on the left half, black on the right.
    std::shared_ptr<Mask> leftHalf(Engine& engine) {
        // At scale 1 the mask covers 20 × 20 content units around its position, so with maskX 100
        // the white half is 90..100 and the black half 100..110.
        auto m = engine.display().newMask(
            writePng(dir / "mask.png", 20, 20, [](int x, int) { return x < 10 ? kWhite : 0xff000000u; }));
        EXPECT_TRUE(m);
        return m;
    }
    // Looks at red alone, which serves both the red and the white content used here. The sample
    // points lie well away from the blended edge, where half brightness would be ambiguous.
    bool lit(Engine& engine, double x, double y) { return red(at(engine, x, y)) > 128; }
};
}  // namespace

// A 40 × 40 red rect at (100, 100) in a group masked around (100, 100): only 90..100 × 90..110 shows.
TEST_F(Masks, MaskOnAGroupShowsWhiteHidesBlackAndBeyond) {
    Engine engine;
    auto group = engine.display().newGroup();
    auto rect = engine.display().newRect(100, 100, 40, 40, group.get());
    rect->setFillColor(1, 0, 0);
    group->mask = leftHalf(engine);
    group->maskX = 100;
    group->maskY = 100;
    engine.render();
    EXPECT_TRUE(lit(engine, 95, 100));
    EXPECT_TRUE(lit(engine, 91, 91));
    EXPECT_FALSE(lit(engine, 105, 100)) << "black part of the mask";
    EXPECT_FALSE(lit(engine, 85, 100)) << "beyond the mask";
    EXPECT_FALSE(lit(engine, 95, 115)) << "beyond the mask";
    // The white-to-black edge at x 100 (pixel 200) blends over one mask pixel (two screen pixels).
    const int edge[] = {255, 191, 64, 0};
    // pixel() takes screen pixels. The centres of the mask pixels beside the edge fall at 199 and
    // 201, so the pixel centres 199.5 and 200.5 are a quarter and three quarters of the way from
    // white to black: 191 and 64.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(red(engine.renderer().pixel(198 + i, 200)), edge[i], 2) << i;

    struct Case {
        const char* property;
        double value;
        Point shown, hidden;
    };
    // Each case names one point that must show and one that must not. With maskScaleX 2 the mask
    // covers 80..120, so 85, hidden before, now shows.
    const Case cases[] = {
        {"maskX", 110, {105, 100}, {95, 100}},         // moved right by 10
        {"maskScaleX", 2, {85, 100}, {105, 100}},      // white part now 80..100
        {"maskRotation", 180, {105, 100}, {95, 100}},  // turned: white on the right
        {"maskScaleY", 0.5, {95, 100}, {95, 107}},     // 95..105 down only
        {"maskY", 120, {95, 115}, {95, 95}},           // moved down by 20
    };
    for (const auto& c : cases) {
        // Every case starts from the same placement; without the reset the changes would add up
        // and the points would no longer fit.
        group->maskX = group->maskY = 100;
        group->maskScaleX = group->maskScaleY = 1;
        group->maskRotation = 0;
        ASSERT_TRUE(group->setProperty(c.property, c.value)) << c.property;
        double back = 0;
        ASSERT_TRUE(group->getProperty(c.property, back));
        EXPECT_EQ(back, c.value);
        engine.render();
        EXPECT_TRUE(lit(engine, c.shown.x, c.shown.y)) << c.property;
        EXPECT_FALSE(lit(engine, c.hidden.x, c.hidden.y)) << c.property;
    }
}

// An object's mask lies in the object's own space: here it starts centred on (200, 100), moves
// along to (300, 100) and turns with the rect.
TEST_F(Masks, MaskOnAnObjectFollowsItsAnchorAndTransform) {
    Engine engine;
    auto rect = engine.display().newRect(200, 100, 40, 40);
    rect->setFillColor(1, 0, 0);
    rect->mask = leftHalf(engine);  // centred on the rect's anchor point
    engine.render();
    EXPECT_TRUE(lit(engine, 195, 100));
    EXPECT_FALSE(lit(engine, 205, 100));
    EXPECT_FALSE(lit(engine, 185, 100));

    rect->x = 300;
    rect->rotation = 90;  // the mask turns with it: white above
    engine.render();
    EXPECT_TRUE(lit(engine, 300, 95));
    EXPECT_FALSE(lit(engine, 300, 105));
    // Still inside the turned rect, which reaches down to 120, but below the mask, which ends at
    // 110.
    EXPECT_FALSE(lit(engine, 295, 100 + 15));
}

// The outer mask shows 290..300 and the inner one 285..295, so only 290..295 passes both. The
// samples 287 and 297 each fail exactly one of them.
TEST_F(Masks, TranslucentContentKeepsItsBrightnessAndNestedMasksCombine) {
    Engine engine;
    auto group = engine.display().newGroup();
    auto half = engine.display().newRect(100, 100, 40, 40, group.get());
    half->alpha = 0.5;  // white at half opacity over black: grey 128
    group->mask = leftHalf(engine);
    group->maskX = group->maskY = 100;

    auto outer = engine.display().newGroup();
    auto inner = engine.display().newGroup(outer.get());
    auto rect = engine.display().newRect(300, 100, 40, 40, inner.get());
    rect->setFillColor(1, 0, 0);
    outer->mask = leftHalf(engine);  // shows 290..300 across, 90..110 down
    outer->maskX = 300;
    outer->maskY = 100;
    inner->mask = leftHalf(engine);  // shows 285..295 across, 90..110 down
    inner->maskX = 295;
    inner->maskY = 100;
    engine.render();
    // Multiplying by alpha twice would give about 64 instead of 128.
    EXPECT_NEAR(red(at(engine, 95, 100)), 128, 3) << "not darkened by premultiplied alpha";
    EXPECT_EQ(red(at(engine, 105, 100)), 0);
    EXPECT_TRUE(lit(engine, 292, 100)) << "shown by both";
    EXPECT_FALSE(lit(engine, 287, 100)) << "hidden by the outer mask";
    EXPECT_FALSE(lit(engine, 297, 100)) << "hidden by the inner mask";

    // A zero scale has no inverse, so this also checks that a mask without area hides the content
    // instead of letting it through.
    group->maskScaleX = 0;  // a mask squashed to nothing hides everything
    engine.render();
    EXPECT_EQ(red(at(engine, 95, 100)), 0);
    EXPECT_EQ(engine.display().newMask((dir / "missing.png").string()), nullptr);
}

// The mask limits where the light falls, and the blend mode must still be addition there: plain
// blending would give pure green at 195.
TEST_F(Masks, AMaskedAdditiveObjectStillAddsItsLight) {
    Engine engine;
    auto back = engine.display().newRect(200, 100, 60, 60);
    back->setFillColor(1, 0, 0);
    auto light = engine.display().newRect(200, 100, 40, 40);
    light->setFillColor(0, 1, 0);
    light->blendMode = BlendMode::Additive;
    light->mask = leftHalf(engine);
    engine.render();
    EXPECT_EQ(rgb(at(engine, 195, 100)), 0xffff00u) << "green added to red where the mask shows";
    EXPECT_EQ(rgb(at(engine, 205, 100)), 0xff0000u) << "hidden: the red stays";
}

TEST_F(Masks, TouchesReachAMaskedGroupOnlyWhereTheMaskShows) {
    Engine engine;
    auto group = engine.display().newGroup();
    auto rect = engine.display().newRect(100, 100, 40, 40, group.get());
    group->mask = leftHalf(engine);
    group->maskX = group->maskY = 100;
    auto below = engine.display().newRect(100, 100, 60, 60);
    // It was made last and would lie on top of the group, so it is sent to the back to be what a
    // touch falls through to.
    below->toBack();
    // Collects the raw pointers of the objects hit at a content point, so they can be looked up by
    // identity.
    auto hits = [&](double x, double y) {
        std::vector<DisplayObject*> out;
        for (const auto& o : engine.input().hitList({x, y}))
            out.push_back(o.get());
        return out;
    };
    const auto shown = hits(95, 100);
    EXPECT_NE(std::find(shown.begin(), shown.end(), rect.get()), shown.end());
    const auto hidden = hits(105, 100);
    EXPECT_EQ(std::find(hidden.begin(), hidden.end(), rect.get()), hidden.end());
    // The group must be missing too, not just its child, or it would still receive touches at a
    // place where nothing of it is seen.
    EXPECT_EQ(std::find(hidden.begin(), hidden.end(), group.get()), hidden.end());
    EXPECT_NE(std::find(hidden.begin(), hidden.end(), below.get()), hidden.end())
        << "what lies below still gets it";
}
