// The first version of the style factory on a fresh engine: its default-sheet rule, reference points,
// the first-generation buttons by real touches, frames, holders, headers, scroll and table views.
#include "mvlibrary/old/MVStyleV1.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/old/ControlsV1.h"
#include "mvlibrary/ui/ButtonRig.h"
#include "mvlibrary/ui/MVControlsScrollView.h"
#include "mvlibrary/ui/MVScrollList.h"
#include "mvlibrary/ui/MVStateButton.h"
#include "mvlibrary/ui/MVStyleFrames.h"
#include "mvlibrary/ui/MVStyleIndicators.h"
#include "mvlibrary/ui/MVText.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Puts the older factory beside the rig's current one, called style, in the same engine. Both
// start from the sheet config, so a test can compare the two or change the sheet under them.
class OlderStyle : public ButtonRig {
protected:
    OlderStyle() {
        // Cleared before the older factory is loaded, so whatever stands in printed afterwards
        // came from that loading or from the test.
        printed->clear();  // what the rig's own start printed
        v1 = mvlibrary::MVStyleV1::of(engine);
    }

    // An ImageRef of a w x h rectangle.
    static mv::Value rect(double w, double h) {
        // The reference is a function that makes a new rectangle on each call, which a line of
        // tiles needs: one display object cannot stand in several places.
        return mv::Value(
            [w, h](mv::Args) -> mv::Value { return mv::Value(std::make_shared<platform::Rect>(w, h)); });
    }
    // A new record for each call, since the older factory writes into the style records it is
    // given, as the holder and the box below show.
    static mv::TablePtr textStyle() { return mv::record({{"size", 12}, {"color", mv::list({1, 1, 1, 1})}}); }
    // Names two frames of one sheet: "up" at rest and "down" while pressed. In the description
    // they are frames 1 and 2, and the frame at rest is 40 x 20.
    mv::TablePtr frameButtonStyle() {
        return mv::record({{"imageSheet", "buttons.png"},
                           {"sheetInfo", "assets.Test.Buttons-sheet"},
                           {"defaultImage", "up"},
                           {"overImage", "down"}});
    }
    // Touches are delivered through the stage, so a button has to be on it before a test can press
    // it.
    std::shared_ptr<mvlibrary::PushButton> buttonOnStage(const mv::TablePtr& options) {
        auto b = v1->newButton(options);
        engine.stage()->insert(b);
        return b;
    }
    // Gives null for a button whose view is not a sprite, such as one drawn as a rounded
    // rectangle.
    static std::shared_ptr<platform::Sprite> spriteOf(const mvlibrary::PushButton& b) {
        return std::dynamic_pointer_cast<platform::Sprite>(b.view());
    }
    // The sheet frame the sprite shows: its sequences here hold one frame each.
    static std::size_t sheetFrame(const platform::Sprite& s) {
        // The sprite's frame counts from 1 within its sequence, hence the - 1. The value found
        // there is a frame of the sheet, also counted from 1, so the 0 below cannot be mistaken
        // for one.
        for (const auto& q : s.sequences())
            if (q.name == s.sequenceName()) return q.frames.at(s.frame() - 1);
        return 0;
    }

    std::shared_ptr<mvlibrary::MVStyleV1> v1;
};

TEST_F(OlderStyle, LoadingItSetsTheControlsHandleAndItsCompanions) {
    ASSERT_NE(v1, nullptr);
    EXPECT_NE(engine.globals().get("controls").as<mvlibrary::Controls>(), nullptr);
    EXPECT_NE(mvlibrary::MVStateButton::of(engine), nullptr);
    // Nothing has been configured yet, so the default sheet is the very table the rig set as the
    // global one.
    EXPECT_EQ(v1->defaultStyleSheet(), config);
    // The first printed line is read only if the check fails, so calling front() on an empty list
    // does not happen.
    EXPECT_TRUE(printed->empty()) << printed->front();
}

// A category of the sheet and a call of the factory that needs it.
struct MissingCategory {
    const char* category;
    std::function<void(mvlibrary::MVStyleV1&)> call;
};

// The sheet is checked before the style is resolved: a complete record does not help.
TEST_F(OlderStyle, ADefaultSheetWithoutTheCategoryStopsEvenForAStyleGivenAsARecord) {
    const auto given = [](mv::TablePtr o) { return o; };
    // Calls for which the rig's sheet has no category. Most styles are empty tables, which is
    // enough, because the call has to stop before it reads them.
    const MissingCategory cases[] = {
        {"gradient",
         [&](auto& s) {
             s.newGradient(given(mv::record(
                 {{"style", mv::record({{"initialColor", mv::list({1})}, {"finalColor", mv::list({0})}})}})));
         }},
        {"parallax",
         [&](auto& s) {
             s.newParallax(given(mv::record({{"style", mv::table()}})));
         }},
        {"border",
         [&](auto& s) {
             s.newBorder(given(mv::record({{"style", mv::table()}})));
         }},
        {"holder",
         [&](auto& s) {
             s.newHolder(given(mv::record({{"style", mv::table()}})));
         }},
        {"levelBar",
         [&](auto& s) {
             s.newLevelBar(given(mv::record({{"style", mv::table()}})));
         }},
        {"scrollView",
         [&](auto& s) {
             s.newScrollView(given(mv::record({{"style", mv::table()}})));
         }},
    };
    for (const auto& c : cases) {
        const std::string message = failure([&] { c.call(*v1); });
        // rfind from position 0 with 0 as the answer means that the message begins with this text.
        EXPECT_EQ(message.rfind("ERROR : MVStyle : getStyleSheet - default style sheet ", 0), 0u) << message;
        // The message must name the category of this case, so a stop for some other reason does
        // not pass.
        EXPECT_NE(message.find(std::string(" has the value nil in the field \"") + c.category +
                               "\", expected a table instead"),
                  std::string::npos)
            << message;
    }
    // The current factory answers the same gradient without complaint: only this version checks.
    EXPECT_EQ(failure([&] {
                  style->newGradient(mv::record({{"style", mv::record({{"initialColor", mv::list({1})},
                                                                       {"finalColor", mv::list({0})}})}}));
              }),
              "");
}

TEST_F(OlderStyle, StylesThatABoxNamesAreLookedUpInTheDefaultSheetWhateverSheetTheBoxCameFrom) {
    // The call's own sheet holds both the box and the border it names, so nothing is missing from
    // it.
    const auto sheet = mv::record(
        {{"box", mv::record({{"framed", mv::record({{"border", "thin"}, {"color", mv::list({1, 0, 0})}})}})},
         {"border", mv::record({{"thin", mv::table()}})}});
    const std::string message = failure([&] {
        v1->newBox(mv::record({{"style", "framed"}, {"styleSheet", sheet}, {"width", 100}, {"height", 50}}));
    });
    // The box style was found in the call's sheet, or the field named here would be "box". The
    // border "thin" is then sought in the default sheet, where there is no such category.
    EXPECT_NE(message.find("default style sheet"), std::string::npos) << message;
    EXPECT_NE(message.find("in the field \"border\""), std::string::npos) << message;
    // Once the default sheet has it, the same box builds.
    v1->configureDefaultStyleSheet(mv::Value(sheet));
    EXPECT_NE(
        v1->newBox(mv::record({{"style", "framed"}, {"styleSheet", sheet}, {"width", 100}, {"height", 50}})),
        nullptr);
}

TEST_F(OlderStyle, EveryTextBuilderNeedsTheTextCategoryOfTheDefaultSheet) {
    // Setting nil takes the category out of the sheet. The styles below are complete records, so
    // the missing category is the one thing that can stop them.
    config->set("text", mv::Value());
    // One call for each text builder; they must fail with the same message, so none may go round
    // the check.
    const std::function<void()> builders[] = {
        [&] {
            v1->newText(mv::record({{"style", textStyle()}}));
        },
        [&] {
            v1->newMultilineText(mv::record({{"style", textStyle()}}));
        },
        [&] {
            v1->newAlignedText(mv::record({{"style", textStyle()}}));
        },
        [&] {
            v1->newUpdatableText(mv::record({{"style", textStyle()}}));
        },
    };
    for (const auto& build : builders)
        EXPECT_NE(failure(build).find("in the field \"text\", expected a table instead"), std::string::npos);
    // A sheet of the call's own is enough.
    const auto sheet = mv::record({{"text", mv::record({{"plain", textStyle()}})}});
    // The style is named by an id here. A sheet given with the call is used in place of the
    // default one, whose text category is still missing.
    EXPECT_NE(v1->newUpdatableText(mv::record({{"style", "plain"}, {"styleSheet", sheet}, {"value", 7}})),
              nullptr);
}

TEST_F(OlderStyle, AShadowStyleIdTheCategoryLacksWarnsAndLeavesTheTextWithoutShadow) {
    config->set("text", mv::record({{"plain", textStyle()}}));
    // The text's own style is found and the shadow's is not. A missing shadow gives nil, which
    // costs the text its shadow and nothing more.
    auto text = v1->newText(mv::record({{"style", "plain"}, {"shadowStyle", "nowhere"}, {"label", "A"}}));
    EXPECT_TRUE(text->textShadows().empty());
    EXPECT_EQ(
        printedCount(
            "WARNING : MVStyle : newText (shadow) - Style Id \"nowhere\" gave rise to non-table style nil"),
        1u);
    // Here the id is found but leads to a number. That is an error and not a warning: nil is
    // forgiven, a wrong value is not.
    config->table("text")->set("odd", 5);
    EXPECT_EQ(failure([&] {
                  v1->newText(mv::record({{"style", "plain"}, {"shadowStyle", "odd"}}));
              }),
              "ERROR : MVStyle : newText (shadow) - Style ID \"odd\" gave rise to non-table style 5");
}

TEST_F(OlderStyle, ALaterConfiguredDefaultSheetReplacesTheGlobalOne) {
    EXPECT_EQ(v1->defaultStyleSheet(), config);
    const auto own = mv::record({{"text", mv::record({{"plain", textStyle()}})}});
    // Changes the sheet of this factory alone; the global and the other factory are left as they
    // were.
    v1->configureDefaultStyleSheet(mv::Value(own));
    EXPECT_EQ(v1->defaultStyleSheet(), own);
    EXPECT_NE(v1->newText(mv::record({{"style", "plain"}})), nullptr);
    // The program's own factory keeps its sheet.
    EXPECT_EQ(style->defaultStyleSheet(), config);
    // A number is neither a table nor a path, so it is refused.
    EXPECT_EQ(failure([&] { v1->configureDefaultStyleSheet(mv::Value(4)); }),
              "ERROR : MVStyle : configureDefaultStyleSheet - expected a table or a path, got 4 instead");
}

// A total width, the gap between tiles and a count on one side; the number of tiles and the
// resulting width of the line on the other. A count of 0 leaves the number to the width.
struct TileCase {
    const char* name;
    double width, tileOffsetX, horizontalTiles;
    bool constrainScale;
    std::size_t tiles;
    double lineWidth;
};

TEST_F(OlderStyle, TilesFillTheTotalWidthExactlyUnlessConstrained) {
    // 35 / 10 is 3.5, rounded up to 4 tiles. Free to scale, they shrink to 8.75 each and fill 35;
    // constrained, they keep their 10 and reach 40. With gaps of 5, three tiles and two gaps would
    // take 40 and are fitted into 35. A count of 3 wins over a width of 10 and gives 30.
    const TileCase cases[] = {
        {"width 35 of 10-wide tiles", 35, 0, 0, false, 4, 35},
        {"constrained", 35, 0, 0, true, 4, 40},
        {"gaps of 5", 35, 5, 0, false, 3, 35},
        {"a count beyond the width", 10, 0, 3, true, 3, 30},
    };
    for (const auto& c : cases) {
        auto tiled = v1->newTiledImage(mv::record({{"image", rect(10, 6)},
                                                   {"width", c.width},
                                                   {"tileOffsetX", c.tileOffsetX},
                                                   {"horizontalTiles", c.horizontalTiles},
                                                   {"constrainScale", c.constrainScale}}));
        EXPECT_EQ(tiled->images.size(), c.tiles) << c.name;
        // The width is compared within a small tolerance, because scaled tiles such as those of
        // 8.75 are summed as floating-point numbers.
        EXPECT_NEAR(tiled->contentWidth(), c.lineWidth, 1e-6) << c.name;
    }
    EXPECT_EQ(
        failure([&] {
            // A gap of -10 cancels the tile's own 10, so each step would be 0 and the line would
            // never reach 30. The call stops instead of adding tiles without end.
            v1->newTiledImage(mv::record({{"image", rect(10, 6)}, {"width", 30}, {"tileOffsetX", -10}}));
        }),
        "ERROR: Style : addNewHorizontalLine - tileOffsetX + tile width is negative");
    // Neither a total nor a count: one empty line.
    auto empty = v1->newTiledImage(mv::table());
    EXPECT_TRUE(empty->images.empty());
    // The line is made even when there is nothing to put in it, so the one child is a line and not
    // a tile.
    EXPECT_EQ(empty->numChildren(), 1u);
}

TEST_F(OlderStyle, ATextIsPlacedByItsReferencePointTheCentreByDefault) {
    const auto centred =
        v1->newText(mv::record({{"style", textStyle()}, {"label", "HELLO"}, {"x", 100}, {"y", 60}}));
    // The middle of the bounds is measured, not x and y, because the width of the label depends on
    // the font.
    const platform::Bounds c = centred->contentBounds();
    EXPECT_NEAR((c.xMin + c.xMax) / 2, 100, 1e-6);
    EXPECT_NEAR((c.yMin + c.yMax) / 2, 60, 1e-6);
    const auto cornered = v1->newText(mv::record({{"style", textStyle()},
                                                  {"label", "HELLO"},
                                                  {"x", 100},
                                                  {"y", 60},
                                                  {"referencePoint", "bottomRight"}}));
    // The same x and y now fix the lower right corner, so the text lies to the left of 100 and
    // above 60.
    EXPECT_NEAR(cornered->contentBounds().xMax, 100, 1e-6);
    EXPECT_NEAR(cornered->contentBounds().yMax, 60, 1e-6);
}

TEST_F(OlderStyle, ARecordImageWithNeitherASheetNorASizeIsNoImageAndNothingIsPrinted) {
    // The result is a null image without a warning, so a caller has to check for it.
    EXPECT_EQ(v1->newImage(mv::Value(mv::record({{"name", "x.png"}, {"color", mv::list({1, 0, 0})}}))),
              nullptr);
    EXPECT_TRUE(printed->empty());
    EXPECT_NE(v1->newImage(rect(3, 4)), nullptr);
}

TEST_F(OlderStyle, ButtonStylesGiveFrameNumbersAndTheDefaultFramesSize) {
    // The names of the frames are turned into numbers with the help of the sheet's description,
    // and the size is read from the frame at rest, which is why the style needs no width or
    // height.
    const mv::TablePtr params = v1->getButtonParamsForStyle(mv::Value(frameButtonStyle()));
    EXPECT_EQ(params->number("defaultIndex"), 1);
    EXPECT_EQ(params->number("overIndex"), 2);
    EXPECT_EQ(params->number("width"), 40);
    EXPECT_EQ(params->number("height"), 20);
    // A name the description lacks leaves its number out and stops nothing.
    auto odd = frameButtonStyle();
    odd->set("overImage", "missing");
    EXPECT_TRUE(v1->getButtonParamsForStyle(mv::Value(odd))->get("overIndex").isNil());
}

TEST_F(OlderStyle, AFrameButtonShowsItsPressedFrameWhileHeldAndItsOwnAfter) {
    auto b =
        buttonOnStage(mv::record({{"style", frameButtonStyle()}, {"x", 100}, {"y", 100}, {"label", "GO"}}));
    const auto sprite = spriteOf(*b);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sheetFrame(*sprite), 1u);
    // The button's centre is at (100, 100), so the touch falls on it whatever the size of the
    // frame.
    touch("began", 100, 100);
    EXPECT_EQ(sheetFrame(*sprite), 2u);
    touch("ended", 100, 100);
    // The end of the touch brings back the frame at rest; the button does not stay pressed.
    EXPECT_EQ(sheetFrame(*sprite), 1u);
    ASSERT_NE(b->label(), nullptr);
    EXPECT_EQ(b->label()->text(), "GO");
}

// Where the finger is lifted, and how often each of the two callbacks must have run by then.
struct ReleaseCase {
    const char* name;
    double endX;
    int released, outside;
};

TEST_F(OlderStyle, ATouchEndingOffTheButtonCallsOnReleaseOutsideInsteadOfOnRelease) {
    // The button is 40 wide around x = 100, so it reaches from 80 to 120: 105 is still on it and
    // 300 is far off.
    const ReleaseCase cases[] = {{"on it", 105, 1, 0}, {"off it", 300, 0, 1}};
    for (const auto& c : cases) {
        // The callbacks hold references to these counters, so the button must not be pressed again
        // after this turn of the loop.
        int released = 0, outside = 0;
        auto b = buttonOnStage(mv::record({{"style", frameButtonStyle()},
                                           {"x", 100},
                                           {"y", 100},
                                           {"onRelease",
                                            [&](mv::Args) {
                                                ++released;
                                                return mv::Value();
                                            }},
                                           {"onReleaseOutside", [&](mv::Args) {
                                                ++outside;
                                                return mv::Value();
                                            }}}));
        touch("began", 100, 100);
        // The finger is moved to the end point first, as a real one would be, so the button can
        // tell that it was left.
        touch("moved", c.endX, 100);
        touch("ended", c.endX, 100);
        // Exactly one of the two counts is 1 in each case: the callbacks exclude each other.
        EXPECT_EQ(released, c.released) << c.name;
        EXPECT_EQ(outside, c.outside) << c.name;
        // The next button goes to the same spot. Left on the stage, this one could take part in
        // its touches.
        b->removeSelf();
    }
}

TEST_F(OlderStyle, TheLabelsReferencePointSitsWhereTheButtonPutTheLabel) {
    auto left = frameButtonStyle();
    left->set("labelReferencePoint", "centerLeft");
    auto b = buttonOnStage(mv::record({{"style", left}, {"x", 100}, {"y", 100}, {"label", "A"}}));
    auto plain =
        buttonOnStage(mv::record({{"style", frameButtonStyle()}, {"x", 100}, {"y", 200}, {"label", "A"}}));
    // (A label within the button's half: a longer one would widen the button's own bounds.)
    ASSERT_LT(b->label()->contentWidth(), 20);
    // The plain button's label is centred on it; the other's left edge lies on that centre.
    const platform::Bounds centred = plain->label()->contentBounds();
    EXPECT_NEAR((centred.xMin + centred.xMax) / 2, 100, 1e-6);
    EXPECT_NEAR(b->label()->contentBounds().xMin, 100, 1e-6);
    // The point sets the label's anchor as well: 0 is the left edge, so a longer text would grow
    // to the right from there.
    EXPECT_DOUBLE_EQ(b->label()->anchorX, 0);
}

// How far the style moves the label from the centre of its button.
struct LabelOffset {
    double xOffset, yOffset;
};

TEST_F(OlderStyle, TheStylesLabelOffsetsMoveTheLabelFromTheButtonsCentre) {
    // From a centre of (100, 100), the offsets (-4, 3) put the middle of the label at (96, 103):
    // positive values go right and down.
    const LabelOffset cases[] = {{0, 0}, {6, 0}, {-4, 3}};
    for (const auto& c : cases) {
        auto st = frameButtonStyle();
        st->set("xOffset", c.xOffset);
        st->set("yOffset", c.yOffset);
        st->set("fontSize", 8);  // small enough to stay within the frame when moved
        auto b = buttonOnStage(mv::record({{"style", st}, {"x", 100}, {"y", 100}, {"label", "A"}}));
        const platform::Bounds l = b->label()->contentBounds();
        EXPECT_NEAR((l.xMin + l.xMax) / 2, 100 + c.xOffset, 1e-6) << c.xOffset;
        EXPECT_NEAR((l.yMin + l.yMax) / 2, 100 + c.yOffset, 1e-6) << c.yOffset;
        b->removeSelf();
    }
}

TEST_F(OlderStyle, AButtonWithoutASheetIsARoundedRectangleOfItsColours) {
    auto b = buttonOnStage(mv::record({{"style", mv::record({{"width", 80},
                                                             {"height", 30},
                                                             {"defaultColor", mv::list({0, 0, 1, 1})},
                                                             {"overColor", mv::list({0, 1, 0, 1})},
                                                             {"strokeColor", mv::list({1, 1, 1, 1})}})},
                                       {"x", 100},
                                       {"y", 100}}));
    // The style names no sheet, and that alone makes the button a drawn shape with the width and
    // height of the style.
    EXPECT_EQ(b->look(), mvlibrary::PushButton::Look::Shape);
    // The style gives a colour for the outline but no width, and the outline is then 1 wide.
    EXPECT_DOUBLE_EQ(b->view()->strokeWidth, 1);
    EXPECT_EQ(b->view()->strokeColor, (platform::Color{1, 1, 1, 1}));
    EXPECT_EQ(b->view()->fillColor, (platform::Color{0, 0, 1, 1}));
    touch("began", 100, 100);
    // The colours play the part of the two frames: overColor while the finger is down,
    // defaultColor at rest.
    EXPECT_EQ(b->view()->fillColor, (platform::Color{0, 1, 0, 1}));
    touch("ended", 100, 100);
}

TEST_F(OlderStyle, StateButtonMembersPassNoReleaseOutside) {
    int outside = 0;
    // Counts its calls; it is handed to the first member's record, and the point is that it never
    // runs.
    const mv::Value count([&](mv::Args) {
        ++outside;
        return mv::Value();
    });
    auto sb = v1->newStateButton(mv::record(
        {{"states",
          mv::list({mv::record({{"style", frameButtonStyle()}, {"state", "on"}, {"onReleaseOutside", count}}),
                    mv::record({{"style", frameButtonStyle()}, {"state", "off"}})})},
         {"x", 100},
         {"y", 100}}));
    engine.stage()->insert(sb);
    ASSERT_EQ(sb->buttons.size(), 2u);
    // The callback is already gone when the button has been built, so it is dropped in the making
    // and not merely left uncalled.
    EXPECT_TRUE(sb->buttons[0]->onReleaseOutside.isNil());
    touch("began", 100, 100);
    // The touch begins on the button and ends far off it. That is no press, so the state stays
    // "on" instead of going to the next one.
    touch("ended", 300, 100);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(sb->currentState, mv::Value("on"));
}

TEST_F(OlderStyle, ACentreRightHolderKeepsItsLabelsRightEdgeAsTheTextGrows) {
    // The default sheet must have the category even though the style comes as a record; an empty
    // table is enough to pass the check.
    config->set("holder", mv::table());
    // Kept in a variable because the factory writes into it, and the last check looks at what was
    // added.
    auto holderStyle = mv::record(
        {{"image", rect(60, 20)}, {"text", textStyle()}, {"referencePoint", "centerRight"}, {"xOffset", 25}});
    auto holder = v1->newHolder(mv::record({{"style", holderStyle}, {"label", "9"}, {"x", 200}, {"y", 40}}));
    const double right = holder->label->contentBounds().xMax;
    // The right edge is the holder's x plus the offset of the style: 200 + 25 = 225.
    EXPECT_NEAR(right, 225, 1e-6);
    const platform::Bounds background = holder->background->contentBounds();
    // "10" is wider than "9". With the right edge held, the extra width goes to the left, and the
    // background does not move with it.
    holder->setValue("10");
    EXPECT_EQ(holder->label->main()->text(), "10");
    EXPECT_NEAR(holder->label->contentBounds().xMax, right, 1e-6);
    EXPECT_NEAR(holder->background->contentBounds().xMin, background.xMin, 1e-6);
    // The style record itself was completed.
    EXPECT_EQ(holderStyle->number("yOffset", -1), 0);
}

TEST_F(OlderStyle, ABoxInsetAtTheTopMovesItsFillingDownAndItsBorderCoversTheWholeBox) {
    config->set("box", mv::table());
    // The box names its border by id, and such ids are looked up in the default sheet, so the
    // border has to be put there and not in the box style.
    config->set(
        "border",
        mv::record(
            {{"thin", mv::record({{"topBorder", mv::record({{"image", rect(10, 4)}, {"scaled", true}})}})}}));
    auto boxStyle = mv::record(
        {{"color", mv::list({0, 0, 1})}, {"inset", mv::record({{"top", 10}})}, {"border", "thin"}});
    auto box =
        v1->newBox(mv::record({{"style", boxStyle}, {"x", 0}, {"y", 0}, {"width", 100}, {"height", 60}}));
    ASSERT_NE(box->filling, nullptr);
    // An inset of 10 at the top leaves 60 - 10 = 50 of the height. Taking it from one side moves
    // the middle of the filling down by half of it, 5.
    EXPECT_DOUBLE_EQ(box->filling->y, 5);
    EXPECT_DOUBLE_EQ(box->filling->contentHeight(), 50);
    ASSERT_NE(box->border, nullptr);
    // The inset concerns the filling alone: the border still spans the full 60.
    EXPECT_DOUBLE_EQ(box->border->contentHeight(), 60);
    // Just the top inset was given. The missing bottom one has been written into the caller's
    // record as 0.
    EXPECT_EQ(boxStyle->table("inset")->number("bottom", -1), 0);
}

TEST_F(OlderStyle, AHeaderWithTheDefaultStyleHasNoBackgroundAndStops) {
    // The empty category gets the call past the check of the sheet, so the error comes from the
    // header's own need for a background image.
    config->set("header", mv::table());
    const std::string message = failure([&] { v1->newHeader(mv::table()); });
    // Only the start is compared, up to the line break, because the message goes on after it.
    EXPECT_EQ(message.rfind("ERROR : MVStyle : newHeader - Cant find header background image\n", 0), 0u)
        << message;
}

TEST_F(OlderStyle, AScrollViewLiesOnItsBackgroundColourUnlessHidden) {
    // Three styles: a background colour, a hidden background, and neither of the two.
    auto sheet =
        mv::record({{"scrollView", mv::record({{"blue", mv::record({{"bgColor", mv::list({0, 0, 1, 1})}})},
                                               {"bare", mv::record({{"hideBackground", true}})},
                                               {"plain", mv::table()}})}});
    auto blue = v1->newScrollView(mv::record({{"style", "blue"},
                                              {"styleSheet", sheet},
                                              {"left", 10},
                                              {"top", 20},
                                              {"width", 100},
                                              {"height", 80}}));
    auto bare = v1->newScrollView(
        mv::record({{"style", "bare"}, {"styleSheet", sheet}, {"width", 100}, {"height", 80}}));
    auto plain = v1->newScrollView(
        mv::record({{"style", "plain"}, {"styleSheet", sheet}, {"width", 100}, {"height", 80}}));
    // The first child is drawn first and so lies behind the rest, which is where a background has
    // to be.
    const auto background = std::dynamic_pointer_cast<platform::Rect>(blue->children().front());
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->fillColor, (platform::Color{0, 0, 1, 1}));
    EXPECT_DOUBLE_EQ(background->contentBounds().xMin, 10);
    // The view starts at 20 and is 80 high, so its background ends at 100: it covers the frame of
    // the view and not the size of the content.
    EXPECT_DOUBLE_EQ(background->contentBounds().yMax, 100);
    // With the background hidden no rectangle is added at all, so the content itself comes first.
    EXPECT_EQ(bare->children().front(), bare->content);
    const auto white = std::dynamic_pointer_cast<platform::Rect>(plain->children().front());
    ASSERT_NE(white, nullptr);
    // A style that says nothing about the background gets a white one, so hiding it has to be
    // asked for.
    EXPECT_EQ(white->fillColor, (platform::Color{1, 1, 1, 1}));
    EXPECT_EQ(plain->mask, nullptr);
}

TEST_F(OlderStyle, AScrollViewsMaskFileClipsItOverItsWholeFrame) {
    // The file is as large as the view, 100 x 80, and has to be written before the view is made,
    // since the mask is loaded then.
    fixtures::writePng(resources / "round.png", 100, 80, [](int, int) { return fixtures::kRed; });
    auto sheet =
        mv::record({{"scrollView", mv::record({{"masked", mv::record({{"maskFile", "round.png"}})}})}});
    auto view = v1->newScrollView(
        mv::record({{"style", "masked"}, {"styleSheet", sheet}, {"width", 100}, {"height", 80}}));
    ASSERT_NE(view->mask, nullptr);
    // The mask is placed by its middle, at half of 100 and half of 80, so that it covers the frame
    // from edge to edge.
    EXPECT_DOUBLE_EQ(view->maskX, 50);
    EXPECT_DOUBLE_EQ(view->maskY, 40);
}

TEST_F(OlderStyle, ATableViewTakesTheStylesBordersOverTheCallsAndOnlyKnownOrientations) {
    auto sheet = mv::record(
        {{"tableView",
          mv::record(
              {{"list", mv::record({{"orientation", "vertical"}, {"leftBorder", 7}, {"topBorder", 3}})},
               {"odd", mv::record({{"orientation", "diagonal"}})}})}});
    // Kept in a variable because the call writes the borders back into this record, and that is
    // where they are read afterwards.
    auto options = mv::record(
        {{"style", "list"},
         {"styleSheet", sheet},
         {"numItems", 3},
         {"leftBorder", 50},
         {"bottomBorder", 9},
         {"itemCallback", [](mv::Args) { return mv::Value(std::make_shared<platform::Rect>(40, 20)); }}});
    EXPECT_NE(v1->newTableView(options), nullptr);
    // The style's 7 replaces the 50 of the call, and its top border of 3 is added although the
    // call gave none.
    EXPECT_EQ(options->number("leftBorder"), 7);
    EXPECT_EQ(options->number("topBorder"), 3);
    // The style has no bottom border, so the 9 of the call is removed instead of kept: the borders
    // come from the style or not at all.
    EXPECT_TRUE(options->get("bottomBorder").isNil());
    // An orientation that is not known gives null and raises no error, so a caller has to check
    // the result before using the view.
    EXPECT_EQ(v1->newTableView(mv::record({{"style", "odd"}, {"styleSheet", sheet}})), nullptr);
}

}  // namespace
