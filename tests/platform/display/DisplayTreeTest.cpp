/*
 * Checks the geometry and the structure of the display tree from the state of its objects alone;
 * nothing is rendered. Each test builds its own Engine and makes objects through the factory,
 * which puts them on the stage unless a parent group is given. The geometry tests compare content
 * bounds, coordinate conversions and group sizes with values worked out by hand. The structure
 * tests move objects between places and groups, remove them, and check the order of the finalize
 * events and which changes are refused.
 */
#include "platform/app/Engine.h"
#include "platform/core/Geometry.h"
#include "platform/display/Display.h"
#include "platform/display/DisplayFactory.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace platform;

namespace {
struct BoundsCase {
    const char* name;
    // Returns the object to measure, which may be a child. Its parent group is then held by the
    // tree and no longer by the function that built it.
    std::function<std::shared_ptr<DisplayObject>(Engine&)> build;
    // The expected box in content coordinates, after the transforms of the object and its parents.
    double xMin, yMin, xMax, yMax;
};

// With no parent given, the rect goes on the stage.
std::shared_ptr<Rect> rect(Engine& e, double x, double y, double w, double h, Group* parent = nullptr) {
    return e.display().newRect(x, y, w, h, parent);
}
}  // namespace

TEST(DisplayTree, ContentBounds) {
    const BoundsCase cases[] = {
        {"centred by default", [](Engine& e) { return rect(e, 100, 50, 40, 20); }, 80, 40, 120, 60},
        {"anchored top-left",
         [](Engine& e) {
             auto r = rect(e, 100, 50, 40, 20);
             r->anchorX = r->anchorY = 0;
             return r;
         },
         100, 50, 140, 70},
        {"anchored bottom-right and scaled",
         [](Engine& e) {
             auto r = rect(e, 100, 50, 40, 20);
             // The position is the bottom-right corner, so the size extends left and up: 100 - 40
             // × 2 = 20 and 50 - 20 = 30.
             r->anchorX = r->anchorY = 1;
             r->xScale = 2;
             return r;
         },
         20, 30, 100, 50},
        {"mirrored",
         [](Engine& e) {
             auto r = rect(e, 100, 50, 40, 20);
             // Local x 0..40 turns into -40..0, which gives 60..100. The ends change places, so
             // minimum and maximum must be sorted again after the transform.
             r->xScale = -1;
             r->anchorX = 0;
             return r;
         },
         60, 40, 100, 60},
        {"rotated a quarter turn about its anchor",
         [](Engine& e) {
             auto r = rect(e, 100, 50, 40, 20);
             // The 40 × 20 box becomes 20 wide and 40 high around (100, 50).
             r->rotation = 90;
             return r;
         },
         90, 30, 110, 70},
        {"nested in a moved, scaled group",
         [](Engine& e) {
             auto g = e.display().newGroup();
             g->x = 10;
             g->y = 20;
             g->xScale = g->yScale = 2;
             // Local 0..10 is doubled to 0..20 first and then moved, giving 10..30 × 20..40.
             auto r = rect(e, 5, 5, 10, 10, g.get());
             return std::static_pointer_cast<DisplayObject>(r);
         },
         10, 20, 30, 40},
        {"group includes invisible children",
         [](Engine& e) {
             auto g = e.display().newGroup();
             rect(e, 0, 0, 10, 10, g.get());
             auto hidden = rect(e, 100, 100, 10, 10, g.get());
             // Neither being hidden nor zero alpha takes a child out of the bounds: 100 + 5 still
             // sets the far edge.
             hidden->isVisible = false;
             hidden->alpha = 0;
             return std::static_pointer_cast<DisplayObject>(g);
         },
         -5, -5, 105, 105},
        {"group anchoring its children at the top-left",
         [](Engine& e) {
             auto g = e.display().newGroup();
             // The children's box, 40..60 in both directions, is shifted so that its top-left
             // corner lands on the group's position.
             g->anchorChildren = true;
             g->anchorX = g->anchorY = 0;
             g->x = g->y = 100;
             rect(e, 50, 50, 20, 20, g.get());
             return std::static_pointer_cast<DisplayObject>(g);
         },
         100, 100, 120, 120},
        {"group anchoring its children at their centre, rotated",
         [](Engine& e) {
             auto g = e.display().newGroup();
             g->anchorChildren = true;
             g->x = 200;
             g->y = 100;
             g->rotation = 90;
             // Together the children cover -20..40 × -5..5, whose centre is (10, 0). That centre
             // goes to (200, 100) and is the pivot, so y runs 70..130; turning about the group's
             // own origin would give 80..140.
             rect(e, 0, 0, 40, 10, g.get());
             rect(e, 30, 0, 20, 10, g.get());
             return std::static_pointer_cast<DisplayObject>(g);
         },
         195, 70, 205, 130},
        {"circle",
         [](Engine& e) { return std::static_pointer_cast<DisplayObject>(e.display().newCircle(50, 60, 10)); },
         40, 50, 60, 70},
        {"polygon around its centre",
         [](Engine& e) {
             // The middle of the bounding box (15, 10) goes to the position, not the triangle's
             // centre of mass, which lies at a different height.
             const double v[] = {0, 0, 30, 0, 15, 20};
             return std::static_pointer_cast<DisplayObject>(e.display().newPolygon(100, 100, v));
         },
         85, 90, 115, 110},
        {"line from its first point",
         [](Engine& e) {
             // The line runs upwards, so yMin comes from its second point.
             return std::static_pointer_cast<DisplayObject>(e.display().newLine(10, 20, 40, 5));
         },
         10, 5, 40, 20},
    };
    for (const auto& c : cases) {
        Engine engine;
        const Bounds b = c.build(engine)->contentBounds();
        // The quarter turns go through sine and cosine, which are not exact in floating point, so
        // a small tolerance is needed.
        EXPECT_NEAR(b.xMin, c.xMin, 1e-9) << c.name;
        EXPECT_NEAR(b.yMin, c.yMin, 1e-9) << c.name;
        EXPECT_NEAR(b.xMax, c.xMax, 1e-9) << c.name;
        EXPECT_NEAR(b.yMax, c.yMax, 1e-9) << c.name;
    }
}

TEST(DisplayTree, LocalAndContentCoordinatesAreInverse) {
    Engine engine;
    auto g = engine.display().newGroup();
    g->x = 100;
    g->y = 50;
    g->rotation = 30;
    // Uneven scale under a rotation, with a mirrored child, gives a combined matrix with
    // determinant 2 × -0.5 = -1. The inverse has to be right for the whole chain of parents.
    g->xScale = 2;
    auto inner = engine.display().newGroup(g.get());
    inner->x = 10;
    inner->yScale = -0.5;
    const Point c = inner->localToContent(7, -3);
    const Point back = inner->contentToLocal(c.x, c.y);
    EXPECT_NEAR(back.x, 7, 1e-9);
    EXPECT_NEAR(back.y, -3, 1e-9);
    // The origin of a plain group is its position, through its parents.
    const Point origin = g->localToContent(0, 0);
    EXPECT_NEAR(origin.x, 100, 1e-9);
    EXPECT_NEAR(origin.y, 50, 1e-9);
}

TEST(DisplayTree, GroupSizeReadsChildrenAndWritesScale) {
    Engine engine;
    auto g = engine.display().newGroup();
    rect(engine, 0, 0, 40, 10, g.get());
    rect(engine, 50, 0, 20, 30, g.get());
    EXPECT_DOUBLE_EQ(g->width(), 80);  // -20 .. 60
    EXPECT_DOUBLE_EQ(g->height(), 30);
    // Writing a width sets the scale to the wanted width over the group's own width: 40 / 80 =
    // 0.5.
    ASSERT_TRUE(g->setProperty("width", 40));
    EXPECT_DOUBLE_EQ(g->xScale, 0.5);
    EXPECT_DOUBLE_EQ(g->contentWidth(), 40);
    double w = 0;
    ASSERT_TRUE(g->getProperty("width", w));
    EXPECT_DOUBLE_EQ(w, 80);  // its own size, scale not applied
    // An unknown name is reported by the result and does not throw.
    EXPECT_FALSE(g->setProperty("nonsense", 1));
}

TEST(DisplayTree, InsertOrderReinsertToFrontAndToBack) {
    Engine engine;
    auto a = engine.display().newGroup();
    auto b = engine.display().newGroup();
    auto r1 = rect(engine, 0, 0, 1, 1, a.get());
    auto r2 = rect(engine, 0, 0, 1, 1, a.get());
    auto r3 = rect(engine, 0, 0, 1, 1, a.get());
    // Spells the children of the first group from back to front; whatever is neither r1 nor r2
    // reads as "3".
    auto order = [&] {
        std::string s;
        for (std::size_t i = 0; i < a->numChildren(); ++i) {
            const auto c = a->child(i);
            s += c == r1 ? "1" : c == r2 ? "2" : "3";
        }
        return s;
    };
    EXPECT_EQ(order(), "123");
    // The front is the end of the list, the back is index 0.
    r1->toFront();
    EXPECT_EQ(order(), "231");
    r1->toBack();
    EXPECT_EQ(order(), "123");
    a->insert(0, r3);  // re-insert moves
    EXPECT_EQ(order(), "312");
    b->insert(r2);  // into another group: leaves the first
    EXPECT_EQ(order(), "31");
    EXPECT_EQ(r2->parent(), b.get());
}

TEST(DisplayTree, RemoveSelfDestroysChildrenFirstAndFinalizes) {
    Engine engine;
    auto g = engine.display().newGroup();
    auto child = rect(engine, 0, 0, 1, 1, g.get());
    std::vector<std::string> finalized;
    // A listener that captures its own object: removal must break that cycle (checked by the leak sanitizer).
    g->addEventListener("finalize", [&, g](mv::Args) { finalized.push_back("group"); });
    // Runs while the group is being removed. The event must still carry the object as its target,
    // and the rect it adds to the group must neither upset the removal nor end up on the stage.
    child->addEventListener("finalize", [&](mv::Args a) {
        EXPECT_EQ(mv::arg(a, 0).table()->get("target").as<Rect>(), child);
        finalized.push_back("child");
        // Changing the tree from a finalize listener is safe.
        engine.display().newRect(0, 0, 1, 1, g.get());
    });
    g->removeSelf();
    EXPECT_EQ(finalized, (std::vector<std::string>{"child", "group"}));
    EXPECT_EQ(g->parent(), nullptr);
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_TRUE(child->removed());
    EXPECT_FALSE(child->alive());
    EXPECT_EQ(engine.stage()->numChildren(), 0u);
    // Removal is final: a removed object cannot be put back into the tree.
    EXPECT_THROW(engine.stage()->insert(child), mv::Error);
    g->removeSelf();  // twice: nothing more
    EXPECT_EQ(finalized.size(), 2u);
    // The stage ignores the request and stays usable.
    engine.stage()->removeSelf();
    EXPECT_FALSE(engine.stage()->removed());
}

TEST(DisplayTree, AGroupCannotGoInsideItself) {
    Engine engine;
    auto outer = engine.display().newGroup();
    auto inner = engine.display().newGroup(outer.get());
    // Accepting this would make a loop of parents, and a walk up to the stage would never end. The
    // refused insert must also leave the outer group where it was.
    EXPECT_THROW(inner->insert(outer), mv::Error);
    EXPECT_EQ(outer->parent(), engine.stage().get());
}

TEST(DisplayTree, ObjectsTravelInValues) {
    Engine engine;
    auto r = rect(engine, 1, 2, 3, 4);
    mv::Value v(r);
    EXPECT_EQ(v.as<DisplayObject>(), r);
    // Asking for a type the object does not have gives null, while the base class above works.
    EXPECT_EQ(v.as<Group>(), nullptr);
    EXPECT_EQ(v, mv::Value(r));
}
