// Reference points on an anchor tree: each of the nine points leaves the object where it is and makes
// x and y name that point, on a text, an image and a turned, scaled group.
#include "mvlibrary/old/MVReferencePoint.h"

#include "platform/DisplayFixtures.h"
#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Text.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// One reference point: its name, the anchor it stands for as fractions of width and height, and
// the distance the group below has to move so that it seems to stay still.
struct PointCase {
    const char* name;
    double ax, ay;
    // Where x and y move on the group of one 40 x 20 rectangle, x-scaled 2 and turned 90 degrees.
    double groupDx, groupDy;
};

// The offsets start from the centre. Scaled, the rectangle is 80 x 20, so topLeft lies at (-40,
// -10) from the centre. A turn of 90 degrees takes (x, y) to (-y, x), which gives (10, -40).
const PointCase kPoints[] = {
    {"center", 0.5, 0.5, 0, 0},     {"topCenter", 0.5, 0, 10, 0},   {"bottomCenter", 0.5, 1, -10, 0},
    {"centerLeft", 0, 0.5, 0, -40}, {"centerRight", 1, 0.5, 0, 40}, {"topLeft", 0, 0, 10, -40},
    {"topRight", 1, 0, 10, 40},     {"bottomLeft", 0, 1, -10, -40}, {"bottomRight", 1, 1, -10, 40},
};

class ReferencePoints : public ::testing::TestWithParam<PointCase> {
protected:
    void expectSameBounds(const platform::Bounds& a, const platform::Bounds& b) {
        EXPECT_NEAR(a.xMin, b.xMin, 1e-9);
        EXPECT_NEAR(a.yMin, b.yMin, 1e-9);
        EXPECT_NEAR(a.xMax, b.xMax, 1e-9);
        EXPECT_NEAR(a.yMax, b.yMax, 1e-9);
    }
    // x and y land on the point of the unturned object's bounds, which do not move.
    void expectPointOfBounds(platform::DisplayObject& object) {
        const platform::Bounds before = object.contentBounds();
        // An object with no width would put left, centre and right on the same x, and the checks
        // below would prove nothing.
        ASSERT_GT(before.width(), 0);
        mvlibrary::old::setReferencePoint(object, mv::Value(GetParam().name));
        expectSameBounds(object.contentBounds(), before);
        // For topLeft this is the left edge itself, for bottomRight the left edge plus the whole
        // width. The bounds from before the call serve as the measure, so a moved object cannot
        // hide the error.
        EXPECT_NEAR(object.x, before.xMin + GetParam().ax * before.width(), 1e-9);
        EXPECT_NEAR(object.y, before.yMin + GetParam().ay * before.height(), 1e-9);
    }

    // Stands before the engine because members are made in the order they are declared, and the
    // engine's options need the path of this folder.
    testing_support::TempDir resources;
    platform::Engine engine{platform::EngineOptions{.resourceDir = resources.path()}};
};

// The size of a text depends on the font, so what is expected comes from the measured bounds and
// not from fixed numbers.
TEST_P(ReferencePoints, ATextStaysPutAndItsPositionNamesThePoint) {
    platform::TextOptions t;
    t.text = "Reference";
    t.fontSize = 20;
    auto text = engine.display().newText(t);
    text->x = 120;
    text->y = 80;
    expectPointOfBounds(*text);
}

TEST_P(ReferencePoints, AnImageStaysPutAndItsPositionNamesThePoint) {
    fixtures::writePng(resources / "tile.png", 30, 12, [](int, int) { return fixtures::kRed; });
    auto image = engine.display().newImage("tile.png", 30, 12);
    ASSERT_NE(image, nullptr);
    image->x = 200;
    image->y = 150;
    // Scaled, the image is 12 * 3 = 36 high. Going from a top point to a bottom one must move y by
    // 36, so a change of anchor worked out from the unscaled height would show.
    image->yScale = 3;
    expectPointOfBounds(*image);
}

TEST_P(ReferencePoints, ATurnedScaledGroupMovesByTheTurnedAnchorChange) {
    auto group = std::make_shared<platform::Group>();
    engine.stage()->insert(group);
    engine.display().newRect(0, 0, 40, 20, group.get());
    // Without this the group's anchors would have no effect on its children, and the call would
    // have to switch it on first, as a later test checks.
    group->anchorChildren = true;
    group->xScale = 2;
    group->rotation = 90;
    group->x = 100;
    group->y = 50;
    // Measured after scaling and turning, since it is the final place on the screen that must be
    // kept.
    const platform::Bounds before = group->contentBounds();
    mvlibrary::old::setReferencePoint(*group, mv::Value(GetParam().name));
    expectSameBounds(group->contentBounds(), before);
    // For topLeft the group ends at (110, 10): the turn makes a step along its width show up in y
    // and a step along its height in x.
    EXPECT_NEAR(group->x, 100 + GetParam().groupDx, 1e-9);
    EXPECT_NEAR(group->y, 50 + GetParam().groupDy, 1e-9);
    EXPECT_DOUBLE_EQ(group->anchorX, GetParam().ax);
    EXPECT_DOUBLE_EQ(group->anchorY, GetParam().ay);
}

// Names each case after its point, so a failure says which one it was. The names are letters only,
// as GoogleTest demands of such names.
INSTANTIATE_TEST_SUITE_P(Nine, ReferencePoints, ::testing::ValuesIn(kPoints),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReferencePoint, AGroupThatDidNotAnchorItsChildrenStartsToWithoutMoving) {
    platform::Engine engine;
    auto group = std::make_shared<platform::Group>();
    engine.stage()->insert(group);
    engine.display().newRect(30, 20, 40, 20, group.get());  // its box from (10, 10) to (50, 30)
    // The starting state has to be checked, or the test would pass without the switch it is about.
    ASSERT_FALSE(group->anchorChildren);
    // The point can be given as the enum as well as by name.
    mvlibrary::old::setReferencePoint(*group, mvlibrary::util::ReferencePoint::TopLeft);
    EXPECT_TRUE(group->anchorChildren);
    // Once the children are anchored, x and y name the corner of the box, (10, 10), and the box
    // itself still ends at 30 below.
    EXPECT_DOUBLE_EQ(group->x, 10);
    EXPECT_DOUBLE_EQ(group->y, 10);
    EXPECT_DOUBLE_EQ(group->contentBounds().xMin, 10);
    EXPECT_DOUBLE_EQ(group->contentBounds().yMax, 30);
}

TEST(ReferencePoint, SettingPointsOneAfterAnotherKeepsTheObjectInPlace) {
    platform::Engine engine;
    auto rect = engine.display().newRect(0, 0, 40, 20);
    rect->rotation = 30;
    const platform::Bounds before = rect->contentBounds();
    // Each call starts from the anchor the one before it left. Reckoning from the centre each time
    // would go right on the first call and move the object on the second.
    for (const char* name : {"topLeft", "bottomRight", "centerLeft", "center"})
        mvlibrary::old::setReferencePoint(*rect, mv::Value(name));
    EXPECT_NEAR(rect->contentBounds().xMin, before.xMin, 1e-9);
    EXPECT_NEAR(rect->contentBounds().yMax, before.yMax, 1e-9);
    // Back at the centre, x and y are where they began.
    EXPECT_NEAR(rect->x, 0, 1e-9);
    EXPECT_NEAR(rect->y, 0, 1e-9);
}

TEST(ReferencePoint, AnUnknownPointStopsAndLeavesTheObjectAlone) {
    platform::Engine engine;
    auto rect = engine.display().newRect(0, 0, 40, 20);
    // An unknown name, a number and a nil are refused alike.
    for (const mv::Value& bad : {mv::Value("middle"), mv::Value(3), mv::Value()}) {
        EXPECT_THROW(mvlibrary::old::setReferencePoint(*rect, bad), mv::Error);
        // The refusal comes before the object is touched: neither the position nor the anchor of
        // 0.5 may have changed when the error arrives.
        EXPECT_DOUBLE_EQ(rect->x, 0);
        EXPECT_DOUBLE_EQ(rect->anchorX, 0.5);
    }
}

}  // namespace
