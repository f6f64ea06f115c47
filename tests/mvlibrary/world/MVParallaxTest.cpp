/*
 * Checks how a parallax completes its descriptions, orders its layer groups and spreads movement
 * over them. Each test builds layers of one repeated cell, hands them to make, which puts the
 * parallax on the stage, and then reads the position of each layer's group. Movement comes from
 * direct calls to move and setPosition, or from engine frames once start has been called. The two
 * calls differ: move leaves the parallax group where it is, while setPosition shifts it too.
 */
#include "mvlibrary/world/MVParallax.h"

#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/display/DisplayFactory.h"

#include <gtest/gtest.h>
#include <memory>

using mvlibrary::MVParallax;

namespace {

class Parallax : public ::testing::Test {
protected:
    // Runs before a test body makes its parallax, so the global table is already there by then.
    Parallax() { engine.globals().set("configMVStyle", mv::table()); }

    // A looping layer of 100 × 100 cells, every cell a rect.
    static mv::TablePtr layer(mv::Value factor, mv::Value zIndex = {}) {
        auto image = mv::Value(
            [](mv::Args) -> mv::Value { return mv::Value(std::make_shared<platform::Rect>(100, 100)); });
        // The nested lists describe a pattern of one row with one cell, which the layer repeats.
        auto d = mv::record({{"images", mv::list({mv::list({mv::record({{"image", image}})})})},
                             {"width", 100},
                             {"height", 100},
                             {"velocityFactor", factor}});
        // The key is left out altogether when no zIndex is given, so that the tests can see the
        // default being filled in.
        if (!zIndex.isNil()) d->set("zIndex", zIndex);
        return d;
    }
    std::shared_ptr<MVParallax> make(mv::TablePtr layers, mv::TablePtr extra = mv::table()) {
        // Held by the fixture so that a test can read the defaults written into it. The entries of
        // extra are copied in afterwards and would replace a key of the same name.
        options = mv::record({{"layers", layers}});
        extra->forEach([&](const mv::Value& k, const mv::Value& v) { options->set(k, v); });
        auto p = MVParallax::create(engine, options);
        engine.stage()->insert(p);
        return p;
    }
    // The index counts from 0 in the order of the descriptions, whereas table(1) on the list
    // counts from 1.
    platform::Group& groupOf(const MVParallax& p, std::size_t i) { return *p.layers[i]->group; }

    platform::Engine engine;
    mv::TablePtr options;
};

TEST_F(Parallax, DescriptionsAreCompletedInPlaceAndEachLayerGetsItsGroup) {
    auto layers = mv::list({layer(0.5)});
    layers->table(1)->set("layerXOffset", 30);
    auto p = make(layers);
    const auto d = layers->table(1);
    // The fallback of -1 tells a written 0 from a missing key: without the default in the table,
    // this would read -1.
    EXPECT_DOUBLE_EQ(d->number("layerYOffset", -1), 0);
    EXPECT_DOUBLE_EQ(d->number("zIndex"), 1);
    EXPECT_DOUBLE_EQ(options->number("velocity"), 1);
    EXPECT_DOUBLE_EQ(options->table("orientation")->number("x"), -1);
    EXPECT_DOUBLE_EQ(d->number("offsetLeft", -1), 0) << "the grid controller's defaults too";
    ASSERT_EQ(p->layers.size(), 1u);
    EXPECT_EQ(d->get("group").as<platform::Group>(), p->layers[0]->group);
    EXPECT_DOUBLE_EQ(groupOf(*p, 0).x, 30);
    EXPECT_FALSE(p->layers[0]->items.empty()) << "filled for the first window";
    EXPECT_THROW((void)MVParallax::create(engine, mv::table()), mv::Error);
}

TEST_F(Parallax, LayersFollowTheirShareOfEveryMovement) {
    struct Case {
        mv::Value factor;
        double dx, dy, x, y;
    };
    // A plain number scales the movement, so -10 at 0.5 gives -5 and at 2 gives -20. A record has
    // a factor for each axis: with y at 0, the 7 units down are dropped.
    const Case cases[] = {{0.5, -10, 0, -5, 0},
                          {2, -10, 0, -20, 0},
                          {mv::Value(mv::record({{"x", 1}, {"y", 0}})), -10, 7, -10, 0}};
    for (const auto& c : cases) {
        auto p = make(mv::list({layer(c.factor)}));
        p->move(c.dx, c.dy);
        EXPECT_DOUBLE_EQ(groupOf(*p, 0).x, c.x);
        EXPECT_DOUBLE_EQ(groupOf(*p, 0).y, c.y);
        EXPECT_DOUBLE_EQ(p->x, 0) << "the parallax group stays";
        p->removeSelf();
    }
}

TEST_F(Parallax, SetPositionMovesTheGroupAndEachLayerOnScreenByItsShare) {
    auto p = make(mv::list({layer(0), layer(1), layer(0.5)}));
    p->setPosition(100, 40);
    EXPECT_DOUBLE_EQ(p->x, 100);
    EXPECT_DOUBLE_EQ(groupOf(*p, 0).localToContent(0, 0).x, 0) << "factor 0 stays where it is on screen";
    EXPECT_DOUBLE_EQ(groupOf(*p, 0).localToContent(0, 0).y, 0);
    EXPECT_DOUBLE_EQ(groupOf(*p, 1).localToContent(0, 0).x, 100) << "factor 1 moves with the group";
    // The layer keeps half of the group's movement on screen: 100 × 0.5 = 50 and 40 × 0.5 = 20. As
    // its parent has moved by 100, its own x inside the group has to be -50.
    EXPECT_DOUBLE_EQ(groupOf(*p, 2).localToContent(0, 0).x, 50);
    EXPECT_DOUBLE_EQ(groupOf(*p, 2).localToContent(0, 0).y, 20);
}

TEST_F(Parallax, TheFirstLayerIsInFrontByDefaultAndZIndexesOrderThem) {
    auto byDefault = make(mv::list({layer(1), layer(1), layer(1)}));
    // The highest child index is the front. Without zIndexes the first description takes it; with
    // 1, 2 and 3 the largest zIndex does, which turns the order round.
    EXPECT_EQ(byDefault->child(2).get(), &groupOf(*byDefault, 0));
    EXPECT_EQ(byDefault->child(0).get(), &groupOf(*byDefault, 2));
    auto ordered = make(mv::list({layer(1, 1), layer(1, 2), layer(1, 3)}));
    EXPECT_EQ(ordered->child(2).get(), &groupOf(*ordered, 2));
    EXPECT_EQ(ordered->child(0).get(), &groupOf(*ordered, 0));
}

TEST_F(Parallax, AfterLoadPositionNoCellShowsUntilTheNextMovement) {
    auto p = make(mv::list({layer(1)}));
    // The cells are dropped but their parameters stay in itemParamsBuffer. The next move fills the
    // layer again, even when it is a move by zero.
    p->loadPosition(0, 0);
    EXPECT_TRUE(p->layers[0]->items.empty());
    EXPECT_EQ(groupOf(*p, 0).numChildren(), 0u);
    EXPECT_FALSE(p->layers[0]->itemParamsBuffer.empty());
    engine.runFrames(2);
    EXPECT_TRUE(p->layers[0]->items.empty()) << "not started: frames do nothing";
    p->move(0, 0);
    EXPECT_FALSE(p->layers[0]->items.empty());
}

TEST_F(Parallax, StartedItMovesEveryFrameByVelocityTimesOrientationUntilStoppedOrRemoved) {
    auto p = make(mv::list({layer(1), layer(0.5)}),
                  mv::record({{"velocity", 2}, {"orientation", mv::record({{"x", 0}, {"y", 1}})}}));
    p->start();
    p->start();  // once
    engine.runFrames(3);
    // Three frames of 2 × 1 × factor 1 give 6, and the layer with factor 0.5 gets 3. If the second
    // start had added another listener, these would be 12 and 6.
    EXPECT_DOUBLE_EQ(groupOf(*p, 0).y, 6);
    EXPECT_DOUBLE_EQ(groupOf(*p, 1).y, 3);
    p->stop();
    engine.runFrames(2);
    EXPECT_DOUBLE_EQ(groupOf(*p, 0).y, 6);
    p->start();
    engine.runFrames(1);
    EXPECT_DOUBLE_EQ(groupOf(*p, 0).y, 8);
    // Removed from the display, it stops: no frame listener outlives it.
    const std::weak_ptr<MVParallax> weak = p;
    // The test's own pointer has to go as well, or it would keep the object alive. The weak
    // pointer then shows whether anything in the engine still holds it after two more frames.
    p->removeSelf();
    p.reset();
    EXPECT_FALSE(engine.runtime().hasEventListener("enterFrame"));
    engine.runFrames(2);
    EXPECT_TRUE(weak.expired());
}

}  // namespace
