/*
 * Drives a moving background and a group manager on an engine and checks the images, positions and
 * messages that come back. Descriptions carry functions that make plain rects, so the sizes are
 * exact and no picture file is needed. The background tests call moveBackground themselves instead
 * of running frames, then read the cycle, where an entry may have no image. The group tests shift
 * the group's x by hand and call onMoving to have its elements looked at again.
 */
#include "mvlibrary/world/MVMovingBackground.h"

#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/world/MVGroupManager.h"
#include "platform/app/Engine.h"

#include <gtest/gtest.h>

using mvlibrary::MVGroupManager;
using mvlibrary::MVMovingBackground;

namespace {

class MovingBackground : public ::testing::Test {
protected:
    // A description whose image is a w × h rect.
    static mv::TablePtr rect(double w, double h = 100) {
        // The sizes are captured by value, so the function stays valid after rect returns, and
        // each call gives a new Rect.
        return mv::record({{"newImage", mv::Value([w, h](mv::Args) -> mv::Value {
                                return mv::Value(std::make_shared<platform::Rect>(w, h));
                            })}});
    }
    std::shared_ptr<MVMovingBackground> make(mv::TablePtr images, double sx = 1, double sy = 0,
                                             double v = 2) {
        // Kept in the fixture because the background writes into its options and a test reads the
        // result back. The next make replaces it, so only the latest background's options can be
        // read here.
        options =
            mv::record({{"images", images}, {"sense", mv::record({{"x", sx}, {"y", sy}})}, {"velocity", v}});
        auto bg = MVMovingBackground::create(engine, options);
        engine.stage()->insert(bg);
        return bg;
    }
    static std::size_t live(const MVMovingBackground& bg) {
        std::size_t n = 0;
        for (const auto& e : bg.cycle())
            n += e.image ? 1 : 0;
        return n;
    }
    platform::Engine engine;  // a 480 × 320 screen
    mv::TablePtr options;
};

TEST_F(MovingBackground, TheCycleListHoldsTheGivenTheFillAndTheRestOfTheRound) {
    ASSERT_DOUBLE_EQ(mvlibrary::screen::currentScreen(engine).screenWidth, 480);
    struct Case {
        int descriptions;
        double width;
        std::size_t images, entries;
    };
    // The list ends as a whole number of rounds in each case: 4 × 1, 3 × 3 and 2 × 4 entries. Only
    // two or three of them hold an image at the start.
    for (const Case c : {Case{1, 480, 2, 4}, Case{3, 300, 3, 9}, Case{4, 300, 3, 8}}) {
        auto images = mv::table();
        for (int i = 0; i < c.descriptions; ++i)
            images->append(mv::Value(rect(c.width)));
        auto bg = make(images);
        EXPECT_EQ(live(*bg), c.images) << c.descriptions;
        EXPECT_EQ(bg->cycle().size(), c.entries) << c.descriptions;
        EXPECT_EQ(images->length(), c.entries) << "the caller's list is extended in place";
        // The cases share one engine, so each background leaves the stage before the next is made.
        bg->removeSelf();
    }
    auto bg = make(mv::list({rect(480)}));
    // Entry 1 is centred at 240 and spans 0 to 480. Entry 2, centred at -240, spans -480 to 0 and
    // so touches its left edge, ready to follow it to the right.
    EXPECT_DOUBLE_EQ(bg->cycle()[1].image->x, 240) << "the first image's right edge on screenRight";
    EXPECT_DOUBLE_EQ(bg->cycle()[2].image->x, -240);
    EXPECT_DOUBLE_EQ(bg->cycle()[1].image->y, 160);
}

TEST_F(MovingBackground, StepsMoveDropAndLayImagesSoTheScreenStaysCovered) {
    auto bg = make(mv::list({rect(300), rect(200), rect(250)}), 1, 0, 7);
    for (int step = 0; step < 400; ++step) {
        bg->moveBackground();
        // Every screen column between 0 and 480 lies on a live image.
        for (double x = 0.5; x < 480; x += 10) {
            // A column may lie up to 7 units past an image's edge, a slack equal to the velocity
            // given above: a 300-wide image centred at 150 counts as covering x up to 307.
            bool covered = false;
            for (const auto& e : bg->cycle())
                if (e.image && std::abs(e.image->x - x) <= e.image->width() / 2 + 7) covered = true;
            ASSERT_TRUE(covered) << "step " << step << " x " << x;
        }
        ASSERT_LE(live(*bg), 5u) << "only images near the screen live";
    }
}

TEST_F(MovingBackground, SenseIsNormalisedAndTheSideFollowsTheVelocitysSign) {
    auto bg = make(mv::list({rect(100, 480)}), 0, -4);
    EXPECT_DOUBLE_EQ(options->table("sense")->number("y"), -1);
    EXPECT_DOUBLE_EQ(bg->sideSign(), -1);
    auto h = make(mv::list({rect(100)}), 3, 0, 2);
    // The second make has replaced options, so this reads h's sense: 3 has become 1, as -4 became
    // -1 above. The length is dropped and the sign kept.
    EXPECT_DOUBLE_EQ(options->table("sense")->number("x"), 1);
    h->setVelocity(5);
    EXPECT_DOUBLE_EQ(h->sideSign(), 1);
    h->setVelocity(-2);
    EXPECT_DOUBLE_EQ(h->sideSign(), -1);
    h->setVelocity(0);
    h->setVelocity(3);
    EXPECT_DOUBLE_EQ(h->sideSign(), 1) << "through zero to the other sign still turns the side";
}

TEST_F(MovingBackground, AnOffsetRangeLeavesAGapWithinIt) {
    auto d = rect(100);
    d->set("offsetX", mv::Value(mv::record({{"min", 10}, {"max", 30}})));
    auto bg = make(mv::list({d}), 1, 0, 3);
    for (int step = 0; step < 300; ++step) {
        bg->moveBackground();
        const auto& c = bg->cycle();
        for (std::size_t i = 1; i < c.size(); ++i)
            if (c[i].image && c[i - 1].image && c[i].image->y == c[i - 1].image->y) {
                // With movement to the right, the later entry lies to the left, so the gap runs
                // from its right edge to the left edge of the entry before. Centres at 430 and 310
                // give 380 - 360 = 20. The lower bound allows for rounding.
                const double gap = (c[i - 1].image->x - 50) - (c[i].image->x + 50);
                EXPECT_GE(gap, 10 - 1e-9);
                EXPECT_LT(gap, 30);
            }
    }
}

TEST_F(MovingBackground, BadOptionsStopWithTheirMessages) {
    // Turns the outcome into text, so that a background made without an error shows up as "none"
    // in the comparison instead of ending the test.
    auto message = [&](mv::TablePtr images, double sx, double sy) {
        try {
            make(images, sx, sy);
        } catch (const mv::Error& e) {
            return std::string(e.what());
        }
        return std::string("none");
    };
    EXPECT_EQ(message(mv::table(), 1, 0), "list of images is empty");
    EXPECT_EQ(message(mv::list({rect(10)}), 1, 1), "Sense must be either vertical or horizontal");
    EXPECT_EQ(message(mv::list({mv::record({{"file", "x.png"}})}), 1, 0),
              "ERROR: MVMovingBackground - Images info not provided correctly");
}

class GroupManager : public ::testing::Test {
protected:
    mv::TablePtr element(double x, double y, double w = 50, double h = 50) {
        return mv::record({{"x", x},
                           {"y", y},
                           {"width", w},
                           {"height", h},
                           {"create", mv::Value([w, h](mv::Args) -> mv::Value {
                                auto r = std::make_shared<platform::Rect>(w, h);
                                r->anchorX = r->anchorY = 0;  // (x, y) is the element's top left
                                return mv::Value(r);
                            })},
                           {"destroy", mv::Value([this](mv::Args a) -> mv::Value {
                                ++destroyed;
                                return {};
                            })}});
    }
    platform::Engine engine;
    int destroyed = 0;
};

TEST_F(GroupManager, ElementsWithinOneHundredUnitsLive) {
    // The elements come in pairs on either side of the limit. On a 480 × 320 screen the left edge
    // may reach 580 and the top edge 420, while a 50-wide element at -150 has its right edge at
    // exactly -100. One unit further and no image is made, but the element keeps its empty place
    // in images().
    auto m = MVGroupManager::create(
        engine, mv::record({{"elements", mv::list({element(580, 0), element(581, 0), element(-150, 0),
                                                   element(-151, 0), element(0, 420), element(0, 421)})}}));
    engine.stage()->insert(m);
    ASSERT_EQ(m->images().size(), 6u);
    EXPECT_TRUE(m->images()[0]);
    EXPECT_FALSE(m->images()[1]);
    EXPECT_TRUE(m->images()[2]);
    EXPECT_FALSE(m->images()[3]);
    EXPECT_TRUE(m->images()[4]);
    EXPECT_FALSE(m->images()[5]);
    m->x = -1;  // the second comes within reach, the third goes
    EXPECT_TRUE(m->onMoving());
    EXPECT_TRUE(m->images()[1]);
    EXPECT_FALSE(m->images()[2]);
    // Only the third element had an image to lose; those that were never created must not reach
    // destroy.
    EXPECT_EQ(destroyed, 1);
    // The image keeps its element's coordinates inside the group; the shift of -1 belongs to the
    // group alone.
    EXPECT_DOUBLE_EQ(m->images()[1]->x, 581);
}

TEST_F(GroupManager, TheBoundingBoxSpansEveryElement) {
    auto m = MVGroupManager::create(
        engine, mv::record({{"elements", mv::list({element(0, 0, 100, 30), element(500, 40, 200, 60)})}}));
    // The box runs from 0 to 500 + 200 across and from 0 to 40 + 60 down. It is known before the
    // group is on the stage.
    EXPECT_DOUBLE_EQ(m->getWidth(), 700);
    EXPECT_DOUBLE_EQ(m->getHeight(), 100);
    engine.stage()->insert(m);
    EXPECT_DOUBLE_EQ(m->contentWidth(), 700) << "an invisible span covers the map";
    EXPECT_TRUE(m->onStartMoving(nullptr));
    EXPECT_TRUE(m->onStopMoving(nullptr));
}

}  // namespace
