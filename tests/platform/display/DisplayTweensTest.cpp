// The engine's tweens animate fills and masks through the named properties of display objects.

#include "platform/DisplayFixtures.h"
#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Fills.h"
#include "platform/time/Tweens.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace fixtures;

namespace {
class DisplayTweens : public DisplayTest {};
}  // namespace

TEST_F(DisplayTweens, FillOffsetAndMaskFieldsEaseLikeAnyProperty) {
    Engine engine;
    TweenService tweens(engine.clock());
    // Nothing else moves these tweens: the engine calls this step as its frames run, with its own
    // time. The service is captured by reference, so it must live as long as frames are run.
    engine.addFrameStep(FramePhase::Tweens, [&](double now) { tweens.update(now); });

    // The wrap mode has to be set before the paint is made to apply to it.
    engine.display().textureWrapX = TextureWrap::Repeat;
    auto rect = engine.display().newRect(240, 160, 80, 20);
    auto paint = engine.display().newImagePaint(
        writePng(dir / "halves.png", 2, 1, [](int x, int) { return x == 0 ? kRed : kBlue; }));
    rect->paint = paint;
    auto group = engine.display().newGroup();
    group->mask =
        engine.display().newMask(writePng(dir / "white.png", 4, 4, [](int, int) { return kWhite; }));

    TweenParams scroll;
    scroll.time = 100;
    // These names are set on the rect but reach the fields of its paint, which are checked below.
    scroll.set("fillX", 1).set("fillScaleY", 0.5);
    tweens.to(rect, scroll);
    TweenParams slide;
    slide.time = 100;
    slide.set("maskX", 30).set("maskScaleX", 3).set("maskRotation", 90);
    tweens.to(group, slide);

    engine.runFrames(3);  // 50 ms: halfway
    // Linear easing from the defaults: 0 to 1 gives 0.5, scale 1 to 0.5 gives 0.75, and mask scale
    // 1 to 3 gives 2.
    EXPECT_NEAR(paint->x, 0.5, 1e-9);
    EXPECT_NEAR(paint->scaleY, 0.75, 1e-9);
    EXPECT_NEAR(group->maskX, 15, 1e-9);
    EXPECT_NEAR(group->maskScaleX, 2, 1e-9);
    EXPECT_NEAR(group->maskRotation, 45, 1e-9);
    engine.runFrames(3);
    // The last step must land on the target itself, so this compares exactly, without a tolerance.
    EXPECT_EQ(paint->x, 1);
    EXPECT_EQ(group->maskX, 30);
    EXPECT_EQ(tweens.activeCount(), 0u);
}
