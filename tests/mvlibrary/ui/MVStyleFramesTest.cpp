/*
 * Builds borders, boxes and holders through the rig's style object and checks the size and place
 * of their parts. The fixture supplies style records whose images are builder functions, so the
 * geometry is known without image files. Positions are measured from the centre of the border or
 * box, with y growing downwards: a border 176 wide runs from -88 to 88. Border tests find pieces
 * by child index, an invisible filler first, then edges, then corners, so a change in the order in
 * which newBorder adds children breaks them.
 */
#include "mvlibrary/ui/MVStyleFrames.h"

#include "StyleRig.h"
#include "mvlibrary/ui/MVStyle.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

class Frames : public StyleRig {
protected:
    // An ImageRef of a w × h rectangle, turned by `rotation` degrees.
    static mv::Value rect(double w, double h, double rotation = 0) {
        // A new Rect is made on each call and the arguments are ignored, so one record can serve
        // several borders without their sharing a display object, and the image keeps its own size
        // until the border scales it.
        return mv::Value([w, h, rotation](mv::Args) -> mv::Value {
            auto r = std::make_shared<platform::Rect>(w, h);
            r->rotation = rotation;
            return mv::Value(r);
        });
    }
    // An edge that runs across is inset at its left and right ends, one that runs down at its top
    // and bottom. The image is 10 wide and 8 high either way, so a top edge is 8 thick and a left
    // edge 10.
    static mv::TablePtr scaledEdge(double insetA, double insetB, bool across) {
        auto p = mv::record({{"image", rect(10, 8)}, {"scaled", true}});
        p->set(across ? "insetLeft" : "insetTop", insetA);
        p->set(across ? "insetRight" : "insetBottom", insetB);
        return p;
    }
    // The screens' frame: scaled edges inset 39 at both ends, plain 39 × 39 corners.
    static mv::TablePtr screensBorder() {
        return mv::record({{"topBorder", scaledEdge(39, 39, true)},
                           {"bottomBorder", scaledEdge(39, 39, true)},
                           {"leftBorder", scaledEdge(39, 39, false)},
                           {"rightBorder", scaledEdge(39, 39, false)},
                           {"topLeftCorner", mv::record({{"image", rect(39, 39)}})},
                           {"topRightCorner", mv::record({{"image", rect(39, 39)}})},
                           {"bottomRightCorner", mv::record({{"image", rect(39, 39)}})},
                           {"bottomLeftCorner", mv::record({{"image", rect(39, 39)}})}});
    }
    std::shared_ptr<mvlibrary::Border> border(const mv::TablePtr& style, double w, double h) {
        // The parameter hides the rig's member of the same name, hence the explicit this.
        return this->style->newBorder(
            mv::record({{"style", style}, {"x", 0}, {"y", 0}, {"width", w}, {"height", h}}));
    }
};

// Here x is the expected centre of the edge, not its left end.
struct TopEdgeCase {
    double insetLeft, insetRight, length, x;
};

TEST_F(Frames, ATopEdgeSpansTheWidthLessItsInsetsFromTheEndItIsInsetAt) {
    // The length is 176 less both insets, and unequal insets move the centre. With 20 and 0 the
    // edge is 176 - 20 = 156 long and starts at -88 + 20 = -68, so its centre is at -68 + 78 = 10.
    // Swapping the insets gives -10.
    const TopEdgeCase cases[] = {
        {39, 39, 98, 0}, {20, 0, 156, -88 + 78 + 20}, {0, 20, 156, 88 - 78 - 20}, {0, 0, 176, 0}};
    for (const auto& c : cases) {
        auto b = border(mv::record({{"topBorder", scaledEdge(c.insetLeft, c.insetRight, true)}}), 176, 176);
        // Index 0 is the filler, so the first edge is at 1 even when the style has no other piece.
        const auto edge = b->children()[1];
        EXPECT_DOUBLE_EQ(edge->contentWidth(), c.length) << c.insetLeft << "/" << c.insetRight;
        EXPECT_DOUBLE_EQ(edge->x, c.x) << c.insetLeft << "/" << c.insetRight;
        EXPECT_DOUBLE_EQ(edge->y, -88 + 4);  // its top edge on the rectangle's
    }
}

TEST_F(Frames, TheScreensFrameHasEdgesNinetyEightLongAndCornersInTheEnds) {
    auto style = screensBorder();
    auto b = border(style, 176, 176);
    const auto pieces = b->children();
    ASSERT_EQ(pieces.size(), 9u);  // the filler, four edges, four corners
    EXPECT_FALSE(pieces[0]->isVisible);
    EXPECT_DOUBLE_EQ(b->contentWidth(), 176);
    EXPECT_DOUBLE_EQ(pieces[1]->contentWidth(), 98);   // top
    EXPECT_DOUBLE_EQ(pieces[2]->y, 88 - 4);            // bottom
    EXPECT_DOUBLE_EQ(pieces[3]->contentHeight(), 98);  // left
    EXPECT_DOUBLE_EQ(pieces[3]->x, -88 + 5);
    EXPECT_DOUBLE_EQ(pieces[4]->x, 88 - 5);  // right
    // A corner is 39 wide and touches the border's outer edge, so its centre lies half of that
    // inside: 88 - 19.5 = 68.5.
    const double corner = 88 - 19.5;
    const double expected[4][2] = {
        {-corner, -corner}, {corner, -corner}, {corner, corner}, {-corner, corner}};
    // Corners follow the four edges and go clockwise from the top left, the order of the expected
    // table.
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(pieces[5 + i]->x, expected[i][0]) << i;
        EXPECT_DOUBLE_EQ(pieces[5 + i]->y, expected[i][1]) << i;
    }
    // The style's pieces are copied: their sizes are not written back.
    EXPECT_FALSE(style->table("topBorder")->has("width"));
    EXPECT_FALSE(style->table("topBorder")->has("insetTop"));
}

// The size comes from the filler, not from the visible pieces. An empty value counts as no edge,
// which leaves the filler and four corners, five children in all.
TEST_F(Frames, ABorderOfCornersOnlyStillHasTheFullSize) {
    auto style = screensBorder();
    for (const char* edge : {"topBorder", "bottomBorder", "leftBorder", "rightBorder"})
        style->set(edge, mv::Value());
    auto b = border(style, 140, 100);
    EXPECT_EQ(b->numChildren(), 5u);
    EXPECT_DOUBLE_EQ(b->contentWidth(), 140);
    EXPECT_DOUBLE_EQ(b->contentHeight(), 100);
}

// Turned by 90 degrees, the image's own x axis lies down the screen. The length 176 - 39 - 39 = 98
// must therefore go into xScale, 98 / 8 = 12.25, while the untouched height of 10 becomes the
// width on screen. The bounds pass through the rotation, so they are compared with a tolerance.
TEST_F(Frames, ATurnedScaledEdgeIsStretchedAlongTheAxisThatLiesDownTheScreen) {
    auto left =
        mv::record({{"image", rect(8, 10, 90)}, {"scaled", true}, {"insetTop", 39}, {"insetBottom", 39}});
    auto b = border(mv::record({{"leftBorder", left}}), 176, 176);
    const auto edge = b->children()[1];
    EXPECT_DOUBLE_EQ(edge->xScale, 98.0 / 8);
    EXPECT_DOUBLE_EQ(edge->yScale, 1);
    EXPECT_NEAR(edge->contentHeight(), 98, 1e-9);
    EXPECT_NEAR(edge->contentWidth(), 10, 1e-9);
}

// The edge is first stretched to 98 and then doubled by its own xScale to 196, so it reaches past
// the border's 176 by 10 at each end.
TEST_F(Frames, APiecesOwnScaleMultipliesTheSizeItWasGiven) {
    auto top = scaledEdge(39, 39, true);
    top->set("xScale", 2);
    auto b = border(mv::record({{"topBorder", top}}), 176, 176);
    const auto edge = b->children()[1];
    EXPECT_DOUBLE_EQ(edge->contentWidth(), 196);
    EXPECT_DOUBLE_EQ(edge->x, 0);  // placed by the computed width
}

// Two causes give the same leading message: a named file that does not exist, and an image value
// that is neither a record nor a builder. Finding the text at position 0 checks the prefix and
// leaves the detail after the line break open.
TEST_F(Frames, APieceThatCannotBeMadeStopsWithTheReason) {
    auto top = mv::record({{"image", mv::record({{"name", "nowhere.png"}, {"width", 4}, {"height", 4}})}});
    const std::string message = failure([&] { (void)border(mv::record({{"topBorder", top}}), 100, 100); });
    EXPECT_EQ(message.rfind("ERROR : MVStyle : newBorder - cant find border image\n", 0), 0u) << message;
    auto none = mv::record({{"image", 7}});
    EXPECT_EQ(failure([&] {
                  (void)border(mv::record({{"topBorder", none}}), 100, 100);
              }).rfind("ERROR : MVStyle : newBorder - cant find border image\n", 0),
              0u);
}

// The filling is as wide as the box less its left and right insets, and its centre moves by half
// their difference. For top 20 and right 6 in a 100 by 100 box that is 94 by 80, centred at (-3,
// 10).
struct BoxCase {
    const char* what;
    mv::TablePtr inset;
    double w, h, fillW, fillH, fillX, fillY;
};

TEST_F(Frames, ABoxFillsTheAreaInsideItsInsetsAndMeasuresItsFullSize) {
    const BoxCase cases[] = {
        {"39 all round", mv::record({{"left", 39}, {"top", 39}, {"right", 39}, {"bottom", 39}}), 210, 210,
         132, 132, 0, 0},
        {"left 10 only", mv::record({{"left", 10}}), 100, 60, 90, 60, 5, 0},
        {"no inset", nullptr, 80, 40, 80, 40, 0, 0},
        {"top 20, right 6", mv::record({{"top", 20}, {"right", 6}}), 100, 100, 94, 80, -3, 10},
    };
    for (const auto& c : cases) {
        // The style is built anew for each case because newBox writes into it.
        auto boxStyle =
            mv::record({{"color", mv::list({0.2549, 0.2314, 0.2314, 1})}, {"border", screensBorder()}});
        if (c.inset) boxStyle->set("inset", c.inset);
        // The box's own position of (240, 160) must not show up in the filling's coordinates,
        // which are relative to the box.
        auto box = style->newBox(
            mv::record({{"style", boxStyle}, {"x", 240}, {"y", 160}, {"width", c.w}, {"height", c.h}}));
        ASSERT_TRUE(box->filling) << c.what;
        EXPECT_DOUBLE_EQ(box->filling->width(), c.fillW) << c.what;
        EXPECT_DOUBLE_EQ(box->filling->height(), c.fillH) << c.what;
        EXPECT_DOUBLE_EQ(box->filling->x, c.fillX) << c.what;
        EXPECT_DOUBLE_EQ(box->filling->y, c.fillY) << c.what;
        EXPECT_DOUBLE_EQ(box->contentWidth(), c.w) << c.what;
        EXPECT_DOUBLE_EQ(box->contentHeight(), c.h) << c.what;
        ASSERT_TRUE(box->border) << c.what;
        EXPECT_EQ(box->children().back(), box->border) << c.what;
        // The missing sides are written into the style record itself.
        const auto inset = boxStyle->table("inset");
        // The case without an inset must end up with a record too, created by newBox.
        ASSERT_TRUE(inset) << c.what;
        for (const char* side : {"left", "top", "right", "bottom"})
            EXPECT_TRUE(inset->get(side).isNumber()) << c.what << " " << side;
    }
}

// With insets of 5 on each side the blue background measures 50 - 10 = 40 across. With neither
// background nor colour there is no filling, and the border, as the single child, gives the box
// its size.
TEST_F(Frames, ABackgroundWinsOverAColourAndABoxWithNeitherIsItsBorder) {
    auto both = mv::record({{"color", mv::list({1, 0, 0, 1})},
                            {"background", mv::record({{"color", mv::list({0, 0, 1, 1})}})},
                            {"inset", mv::record({{"left", 5}, {"top", 5}, {"right", 5}, {"bottom", 5}})}});
    auto box = style->newBox(mv::record({{"style", both}, {"width", 50}, {"height", 30}}));
    ASSERT_TRUE(box->filling);
    EXPECT_EQ(box->filling->fillColor, (platform::Color{0, 0, 1, 1}));
    EXPECT_DOUBLE_EQ(box->filling->width(), 40);
    EXPECT_FALSE(box->border);

    auto frameOnly = mv::record({{"border", screensBorder()}});
    auto bare = style->newBox(mv::record({{"style", frameOnly}, {"width", 176}, {"height", 176}}));
    EXPECT_FALSE(bare->filling);
    ASSERT_TRUE(bare->border);
    EXPECT_EQ(bare->numChildren(), 1u);
    EXPECT_DOUBLE_EQ(bare->contentWidth(), 176);
}

// With anchorX 1 the label is held by its right edge, so longer text has to grow to the left.
TEST_F(Frames, AHolderKeepsItsLabelsAnchorPointWhenTheTextChanges) {
    auto holderStyle = mv::record({{"image", rect(120, 30)},
                                   {"text", mv::record({{"size", 10}, {"color", mv::list({1, 1, 1, 1})}})},
                                   {"anchorX", 1},
                                   {"xOffset", 50}});
    auto holder =
        style->newHolder(mv::record({{"style", holderStyle}, {"label", "12"}, {"x", 200}, {"y", 100}}));
    // Defaults written into the style.
    EXPECT_DOUBLE_EQ(holderStyle->number("anchorY", -1), 0.5);
    EXPECT_DOUBLE_EQ(holderStyle->number("yOffset", -1), 0);
    ASSERT_TRUE(holder->label);
    EXPECT_EQ(holder->label->text(), "12");
    // Both measurements are taken before setValue, since it changes the label they are read from.
    const double right = holder->label->contentBounds().xMax;
    const double width = holder->label->contentWidth();
    holder->setValue("123456");
    EXPECT_GT(holder->label->contentWidth(), width);
    EXPECT_NEAR(holder->label->contentBounds().xMax, right, 1e-9);
    EXPECT_DOUBLE_EQ(holder->label->anchorX, 1);
    EXPECT_DOUBLE_EQ(holder->label->anchorY, 0.5);
}

TEST_F(Frames, AHolderWithoutABackgroundStops) {
    auto holderStyle = mv::record({{"text", mv::record({{"size", 10}, {"color", mv::list({1, 1, 1, 1})}})}});
    const std::string message = failure([&] {
        (void)style->newHolder(mv::record({{"style", holderStyle}}));
    });
    EXPECT_EQ(message.rfind("ERROR : MVStyle : newHolder - Cant find holder background\n", 0), 0u) << message;
}

}  // namespace
