// Clip rectangles of groups: drawing and touches stay inside them, they nest, they follow the group's
// transform, and a masked child inside a clipped group is clipped too.

#include "platform/DisplayFixtures.h"
#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Mask.h"
#include "platform/input/Input.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace platform;
using namespace fixtures;

namespace {
class Clips : public DisplayTest {
protected:
    // Only the red channel is looked at, so the shapes a test looks for must be filled with red.
    bool lit(Engine& engine, double x, double y) { return red(at(engine, x, y)) > 128; }
    // Finds the object anywhere in the list of hits, not just as the topmost one, and compares by
    // address.
    bool hit(Engine& engine, double x, double y, const DisplayObject* o) {
        const auto list = engine.input().hitList({x, y});
        return std::any_of(list.begin(), list.end(), [&](const auto& h) { return h.get() == o; });
    }
};
}  // namespace

// A 100 × 100 red rect centred at (100, 100), in a group moved by (10, 0) and clipped to 60..120 × 80..120
// of its own coordinates: on screen 70..130 × 80..120 shows.
TEST_F(Clips, AGroupDrawsAndTakesTouchesOnlyInsideItsRectangle) {
    Engine engine;
    auto group = engine.display().newGroup();
    group->x = 10;
    auto rect = engine.display().newRect(100, 100, 100, 100, group.get());
    rect->setFillColor(1, 0, 0);
    group->clip = Bounds::of(60, 80, 120, 120);
    engine.render();
    struct Case {
        double x, y;
        bool shown;
    };
    // On screen the rect covers 60..160 × 50..150, so all six points lie on it and the clip alone
    // hides the last four. At x = 66 and x = 128 the answers would swap if the clip did not move
    // with the group.
    const Case cases[] = {{72, 82, true},    {128, 118, true}, {66, 100, false},
                          {134, 100, false}, {100, 76, false}, {100, 124, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(lit(engine, c.x, c.y), c.shown) << c.x << ", " << c.y;
        EXPECT_EQ(hit(engine, c.x, c.y, rect.get()), c.shown) << c.x << ", " << c.y;
    }
    // Without the rectangle the whole rect is back.
    group->clip.reset();
    // The pixels show the removed clip only once another frame is drawn.
    engine.render();
    EXPECT_TRUE(lit(engine, 66, 100));
    EXPECT_TRUE(hit(engine, 66, 100, rect.get()));
}

TEST_F(Clips, NestedRectanglesKeepTheirCommonPartAndDisjointOnesShowNothing) {
    Engine engine;
    auto outer = engine.display().newGroup();
    auto inner = engine.display().newGroup(outer.get());
    auto rect = engine.display().newRect(100, 100, 100, 100, inner.get());
    rect->setFillColor(1, 0, 0);
    auto after = engine.display().newRect(20, 20, 10, 10);  // drawn after the groups: not clipped
    after->setFillColor(1, 0, 0);
    // The two clips share x 90..110: x = 80 is inside the outer one alone and x = 120 inside the
    // inner one alone.
    outer->clip = Bounds::of(60, 60, 110, 140);
    inner->clip = Bounds::of(90, 60, 140, 140);
    engine.render();
    EXPECT_TRUE(lit(engine, 100, 100));
    EXPECT_FALSE(lit(engine, 80, 100)) << "outside the inner rectangle";
    EXPECT_FALSE(lit(engine, 120, 100)) << "outside the outer rectangle";
    EXPECT_TRUE(lit(engine, 20, 20)) << "the clip ends with its group";
    // Now 120..140 and 60..110 have nothing in common. The empty result must hide everything and
    // not count as "no clip"; x = 125 lies in the inner rectangle alone.
    inner->clip = Bounds::of(120, 60, 140, 140);
    engine.render();
    EXPECT_FALSE(lit(engine, 100, 100));
    EXPECT_FALSE(lit(engine, 125, 100));
    EXPECT_TRUE(lit(engine, 20, 20));
}

TEST_F(Clips, AMaskedChildOfAClippedGroupIsClippedToo) {
    Engine engine;
    auto group = engine.display().newGroup();
    auto masked = engine.display().newGroup(group.get());
    auto rect = engine.display().newRect(100, 100, 40, 40, masked.get());
    rect->setFillColor(1, 0, 0);
    masked->mask =
        engine.display().newMask(writePng(dir / "white.png", 60, 60, [](int, int) { return kWhite; }));
    // Without a mask the checks below would test plain clipping again, so the test stops here.
    ASSERT_TRUE(masked->mask);
    // The white mask reaches over the whole rect (80..120), so (110, 100) can be dark only because
    // the group's clip ends at x = 100.
    masked->maskX = masked->maskY = 100;
    group->clip = Bounds::of(80, 80, 100, 120);
    engine.render();
    EXPECT_TRUE(lit(engine, 90, 100));
    EXPECT_FALSE(lit(engine, 110, 100));
}
