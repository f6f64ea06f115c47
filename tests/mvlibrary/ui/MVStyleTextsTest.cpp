/*
 * Builds texts from style records and checks the resulting objects, from default options through
 * shadow copies to the pixels drawn. A styled text is a group with its main text in front and one
 * copy behind it for each shadow offset; writes to the group are passed on to the copies where
 * they apply. The counting tests run on the engine's virtual clock: setValue takes the first step
 * at once, and later steps need frames to run, so the number of frames decides what is shown. The
 * last test renders a picture and counts coloured pixels.
 */
#include "mvlibrary/ui/StyleRig.h"
#include "platform/app/Engine.h"
#include "platform/display/Renderer.h"

#include <string>
#include <vector>

namespace {

// Holds the style records that the tests share. Members are initialised in the order they are
// declared, so the two colours must stay above the styles that use them. The test framework makes
// a new fixture for each test, so a test may change these records, as the first one does with
// plain.
class Texts : public StyleRig {
protected:
    mv::TablePtr white = mv::list({1, 1, 1, 1});
    mv::TablePtr black = mv::list({0, 0, 0, 1});
    mv::TablePtr shadowStyle = mv::record({{"color", black}, {"size", 10}});
    mv::TablePtr plain = mv::record({{"color", white}, {"size", 14}});

    // A nil offset leaves the key out, which is different from passing an empty table: with no key
    // there is one copy right under the text, with an empty table there is none.
    mv::TablePtr shadowed(const mv::Value& offset) {
        auto s = mv::record({{"color", white}, {"size", 14}, {"shadowStyle", shadowStyle}});
        if (!offset.isNil()) s->set("shadowOffset", offset);
        return s;
    }
};

TEST_F(Texts, TheCallersOptionsGainTheDefaultsAndALaterStyleChangeShowsInTheNextBuild) {
    auto options = mv::record({{"style", plain}, {"label", "Score"}});
    style->newText(options);
    EXPECT_EQ(options->get("align"), mv::Value("left"));
    EXPECT_EQ(options->get("x"), mv::Value(0));
    EXPECT_EQ(options->get("anchorX"), mv::Value(0.5));
    EXPECT_EQ(options->get("label"), mv::Value("Score")) << "given options stay";

    // The factory reads the record again at each build, so the change shows in the next text. The
    // colour has three components, and the missing alpha becomes 1.
    plain->set("color", mv::list({0, 1, 0}));
    auto later = style->newText(mv::record({{"style", plain}}));
    EXPECT_EQ(later->main()->fillColor, (platform::Color{0, 1, 0, 1}));
    // Still just the colour and the size: the defaults go into the options, not into the style.
    EXPECT_EQ(plain->count(), 2u) << "the style record itself is not written";
}

TEST_F(Texts, ShadowCopiesFollowTheirOffsetsTheLastFurthestBack) {
    struct Case {
        mv::Value offset;
        std::vector<std::pair<double, double>> copies;  // positions in offset order
    } cases[] = {
        {mv::record({{"x", 2}, {"y", 2}}), {{2, 2}}},
        {mv::record({{"y", 3}}), {{0, 3}}},
        {mv::list({mv::record({{"x", 1}, {"y", 1}}), mv::record({{"x", 2}, {"y", 2}})}), {{1, 1}, {2, 2}}},
        {mv::table(), {}},
        {mv::Value(), {{0, 0}}},  // no offset: one copy right under the text
    };
    for (const Case& c : cases) {
        auto text = style->newText(mv::record({{"style", shadowed(c.offset)}, {"label", "Hi"}}));
        ASSERT_EQ(text->textShadows().size(), c.copies.size());
        // One child for each copy plus the main text, which is last and therefore at index
        // copies.size().
        ASSERT_EQ(text->numChildren(), c.copies.size() + 1);
        EXPECT_EQ(text->child(c.copies.size()), text->main()) << "the main text is in front";
        for (std::size_t i = 0; i < c.copies.size(); ++i) {
            const auto& copy = text->textShadows()[i];
            EXPECT_EQ(copy->x, c.copies[i].first);
            EXPECT_EQ(copy->y, c.copies[i].second);
            // The size 10 comes from the shadow style; the main text has 14.
            EXPECT_EQ(copy->fontSize(), 10);
            EXPECT_EQ(copy->fillColor, (platform::Color{0, 0, 0, 1}));
            // Each copy went behind all earlier ones.
            EXPECT_EQ(text->indexOf(copy.get()), static_cast<std::ptrdiff_t>(c.copies.size() - 1 - i));
        }
        // With an empty offset table there is no last copy, and calling back() on the empty vector
        // would be undefined.
        if (!c.copies.empty()) {
            EXPECT_EQ(text->shadow(), text->textShadows().back());
        }
    }
}

TEST_F(Texts, WritesReachEveryCopyAndTheFillColourOnlyTheMainText) {
    // Two copies, because with a single one a write that reached only the last copy would go
    // unnoticed.
    auto twice = mv::list({mv::record({{"x", 1}}), mv::record({{"x", 2}})});
    auto text = style->newText(mv::record({{"style", shadowed(twice)}, {"label", "old"}}));
    text->setText("new");
    EXPECT_EQ(text->main()->text(), "new");
    for (const auto& copy : text->textShadows())
        EXPECT_EQ(copy->text(), "new");
    text->setFillColor(1, 0, 0, 1);
    EXPECT_EQ(text->main()->fillColor, (platform::Color{1, 0, 0, 1}));
    for (const auto& copy : text->textShadows())
        EXPECT_EQ(copy->fillColor, (platform::Color{0, 0, 0, 1}));
    text->setShadowTextColor(0, 0, 1, 1);
    for (const auto& copy : text->textShadows())
        EXPECT_EQ(copy->fillColor, (platform::Color{0, 0, 1, 1}));
}

TEST_F(Texts, AWidthWrapsEveryCopyAndNoWidthMeansNoBox) {
    const char* label = "a rather long line of words that cannot fit";
    auto one = mv::record({{"x", 1}, {"y", 1}});
    auto boxed = style->newText(mv::record({{"style", shadowed(one)}, {"label", label}, {"width", 80}}));
    for (const auto& t : {boxed->main(), boxed->shadow()}) {
        EXPECT_EQ(t->width(), 80);
        EXPECT_GT(t->lines().size(), 1u);
    }
    auto free = style->newText(mv::record({{"style", shadowed(one)}, {"label", label}}));
    // The same label on one line is wider than 80 even at the shadow's size of 10, so the wrapping
    // above really comes from the given width.
    EXPECT_EQ(free->shadow()->lines().size(), 1u);
    EXPECT_GT(free->shadow()->width(), 80);
}

TEST_F(Texts, AlignmentAnchorAndPosition) {
    auto left = style->newText(mv::record({{"style", plain}, {"label", "x"}}));
    EXPECT_EQ(left->main()->align(), platform::TextAlign::Left);
    auto centred =
        style->newMultilineText(mv::record({{"style", plain}, {"label", "x"}, {"align", "center"}}));
    EXPECT_EQ(centred->main()->align(), platform::TextAlign::Center);
    // newText writes "left" into options that have no alignment, whereas the multi-line builder
    // leaves the key absent.
    auto multi = mv::record({{"style", plain}});
    style->newMultilineText(multi);
    EXPECT_FALSE(multi->has("align")) << "no alignment is written for a multi-line text";

    // The options give two anchors that disagree: "topLeft" means 0 for both axes, while anchorX
    // asks for 1.
    auto placed = style->newText(mv::record({{"style", plain},
                                             {"label", "x"},
                                             {"x", 30},
                                             {"y", 40},
                                             {"referencePoint", "topLeft"},
                                             {"anchorX", 1}}));
    EXPECT_EQ(placed->anchorX, 0);  // the reference point wins
    EXPECT_EQ(placed->anchorY, 0);
    EXPECT_EQ(placed->x, 30);
    EXPECT_EQ(placed->y, 40);
    // The group's anchor holds for the bounds of all its texts.
    EXPECT_NEAR(placed->contentBounds().xMin, 30, 1e-9);
    EXPECT_NEAR(placed->contentBounds().yMin, 40, 1e-9);
}

TEST_F(Texts, AStyleOrShadowStyleWithoutAColourStops) {
    EXPECT_EQ(failure([&] {
                  style->newText(mv::record({{"style", mv::record({{"size", 3}})}}));
              }),
              "ERROR : MVStyle : newText - the text style has no colour");
    // The main style has a colour here, so the stop can only come from the shadow style, and the
    // message says so after the builder's name.
    auto noColour = mv::record({{"color", white}, {"shadowStyle", mv::record({{"size", 3}})}});
    EXPECT_EQ(failure([&] {
                  style->newUpdatableText(mv::record({{"style", noColour}}));
              }),
              "ERROR : MVStyle : newUpdatableText (shadow) - the shadow style has no colour");
}

TEST_F(Texts, AnAlignedTextHasABoxOnlyWhenASizeIsGiven) {
    auto boxed =
        style->newAlignedText(mv::record({{"style", plain}, {"label", "word word word"}, {"width", 30}}));
    EXPECT_EQ(boxed->main()->width(), 30);
    auto free = style->newAlignedText(mv::record({{"style", plain}, {"label", "word word word"}}));
    EXPECT_EQ(free->main()->lines().size(), 1u);
}

TEST_F(Texts, SpacedLinesDropEmptyLinesAndClearTheRest) {
    auto text = style->newLineSpacedText(mv::record({{"style", plain}, {"label", "one\ntwo\nthree"}}));
    ASSERT_EQ(text->lines().size(), 3u);
    // Lines are 20 apart, so the third lies at 2 × 20 = 40 and the fifth, further down, at 4 × 20
    // = 80.
    EXPECT_EQ(text->lines()[2]->y, 40);
    // The empty line between the two is dropped, so "third" moves up to the second place. The
    // third line object stays in the list, emptied and hidden, which is why the list does not
    // shrink.
    text->setText("first\r\n\r\nthird");
    EXPECT_EQ(text->lines()[0]->text(), "first");
    EXPECT_EQ(text->lines()[1]->text(), "third");
    EXPECT_EQ(text->lines()[2]->text(), "");
    EXPECT_FALSE(text->lines()[2]->isVisible);
    EXPECT_TRUE(text->lines()[1]->isVisible);
    text->setLineText(5, "five");
    EXPECT_EQ(text->lines().size(), 5u);
    EXPECT_EQ(text->lines()[4]->y, 80);
    text->clearLine(9);  // no such line: nothing
    EXPECT_EQ(text->lines().size(), 5u);
}

// ---------------------------------------------------------------------------------------- counting

class Counting : public Texts {
protected:
    // Makes a plain counter that starts at the given value and has no format of its own.
    std::shared_ptr<mvlibrary::UpdatableText> counter(double value) {
        return style->newUpdatableText(mv::record({{"style", plain}, {"value", value}}));
    }
};

TEST_F(Counting, StepsOnTheVirtualClockAndEndsOnTheExactTarget) {
    // Engine frames are 1000/60 ms: a 30 ms tick fires every second frame. The increment 1000 / 33.3…
    // is a hair below 30 and is added as it is, so "%d" shows 29, 59, … until the exact target.
    struct Case {
        double start, target, time, tick;
        std::vector<std::pair<int, std::string>> shown;  // after that many frames
        // The frame in which the callback runs; every count here must call it exactly once.
        int completeFrame;                               // 0: before setValue returns
    } cases[] = {
        {0, 1000, 1000, 30, {{0, "29"}, {2, "59"}, {64, "989"}, {65, "989"}, {66, "1000"}}, 66},
        {0, 1000, 0, 30, {{0, "1000"}}, 0},
        {0, 1000, 1000, 0.5, {{0, "1000"}}, 0},
        {100, 0, 100, 20, {{0, "80"}, {2, "60"}, {8, "0"}}, 8},
        {0, 10, 30, 20, {{0, "6"}, {2, "10"}}, 2},  // 1.5 steps: the second reaches the target
    };
    for (const Case& c : cases) {
        auto text = counter(c.start);
        int completedAt = -1, completions = 0;
        // Declared outside the loop because the callback reads it by reference. It is 0 while
        // setValue runs, so a count that completes at once records frame 0.
        int frame = 0;
        text->setValue(c.target, c.time, c.tick, [&] {
            completedAt = frame;
            ++completions;
        });
        std::size_t next = 0;
        // Runs on past frame 66, where the longest count ends, so that a second completion would
        // still be counted.
        for (; frame <= 70; ++frame) {
            if (frame > 0) engine.runFrame();
            if (next < c.shown.size() && c.shown[next].first == frame) {
                EXPECT_EQ(text->main()->text(), c.shown[next].second)
                    << c.start << "->" << c.target << " frame " << frame;
                ++next;
            }
        }
        // The comparison moves on only when the awaited frame comes up, so a row that was passed
        // over would leave next short of the end.
        EXPECT_EQ(next, c.shown.size());
        EXPECT_EQ(completedAt, c.completeFrame) << c.start << "->" << c.target;
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(text->value, c.target);
        text->removeSelf();
    }
}

// The first count takes 100 / 20 = 5 steps of 20: one at once and two in the four frames, which
// gives 60. The second covers 60 in 60 / 20 = 3 steps, so its first step shows 40. Replacing a
// running count drops its callback.
TEST_F(Counting, ASecondCountStartsFromTheValueShownAndTheFirstNeverCompletes) {
    auto text = counter(0);
    int first = 0, second = 0;
    text->setValue(100, 100, 20, [&] { ++first; });  // 20 per step
    engine.runFrames(4);                             // two more steps
    EXPECT_EQ(text->main()->text(), "60");
    text->setValue(0, 60, 20, [&] { ++second; });  // from 60: -20 per step
    EXPECT_EQ(text->main()->text(), "40");
    engine.runFrames(20);
    EXPECT_EQ(text->main()->text(), "0");
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(Counting, PauseHoldsTheStepAndStopLeavesTheLastValue) {
    auto text = counter(0);
    int done = 0;
    text->setValue(100, 100, 20, [&] { ++done; });
    // The first step has already happened inside setValue, so the text is held at 20, not at 0.
    text->pause();
    engine.runFrames(20);
    EXPECT_EQ(text->main()->text(), "20");
    text->resume();
    // Two frames are about 33 ms, enough for one tick of 20 ms, so exactly one step follows.
    engine.runFrames(2);
    EXPECT_EQ(text->main()->text(), "40");
    text->stop();
    engine.runFrames(20);
    EXPECT_EQ(text->main()->text(), "40");
    // stop keeps the value reached, does not jump to the target and does not report completion.
    EXPECT_EQ(text->value, 40);
    EXPECT_EQ(done, 0);
}

TEST_F(Counting, TheLabelIsTheFormatOfTheValueAndAShadowedCounterWritesEveryCopy) {
    // The format "%02d" cuts 7.8 down to 7 instead of rounding it to 8, and pads it to two digits.
    auto text = style->newUpdatableText(mv::record(
        {{"style", shadowed(mv::record({{"x", 1}}))}, {"value", 7.8}, {"stringFormat", "LEVEL %02d"}}));
    EXPECT_EQ(text->main()->text(), "LEVEL 07");
    EXPECT_EQ(text->shadow()->text(), "LEVEL 07");
    // Without a time the new value is shown at once, with no frame run.
    text->setValue(12);
    EXPECT_EQ(text->shadow()->text(), "LEVEL 12");
    // The format has two conversions but the counter supplies a single value, so building stops at
    // the second one.
    auto broken = mv::record({{"style", plain}, {"stringFormat", "%s of %s"}});
    EXPECT_NE(failure([&] { style->newUpdatableText(broken); }).find("no value for conversion 2"),
              std::string::npos);
}

}  // namespace

namespace {

// Counts the pixels of the picture that are mostly red and those that are mostly white.
std::pair<int, int> redAndWhite(platform::Engine& engine) {
    // Drawing comes first, so the counts show the current state of the objects and not an earlier
    // picture.
    engine.render();
    int red = 0, white = 0;
    for (int y = 0; y < 640; y += 1)
        for (int x = 0; x < 960; x += 1) {
            // Red is in the highest byte, then green, then blue; the lowest byte is not read.
            const std::uint32_t p = engine.renderer().pixel(x, y);
            const int r = (p >> 24) & 0xff, g = (p >> 16) & 0xff, b = (p >> 8) & 0xff;
            // Each comparison adds 0 or 1. Blended pixels at the edges of letters can fall between
            // the limits and then count for neither colour.
            red += r > 200 && g < 60 && b < 60;
            white += r > 200 && g > 200 && b > 200;
        }
    return {red, white};
}

TEST_F(Texts, AShadowCopyInTheMainFontIsDrawnInItsOwnColourAndPlace) {
    for (double shadowSize : {24.0, 23.0}) {  // the main text's letters, and letters of its own
        // A new engine for each size keeps the text of the previous pass out of the picture.
        platform::Engine shown;
        capturePrints(shown);
        auto factory = mvlibrary::MVStyle::of(shown);
        auto red = mv::record({{"color", mv::list({1, 0, 0, 1})}, {"size", shadowSize}});
        auto text =
            factory->newText(mv::record({{"style", mv::record({{"color", white},
                                                               {"size", 24},
                                                               {"shadowStyle", red},
                                                               {"shadowOffset", mv::record({{"x", 40}})}})},
                                         {"label", "HI"},
                                         {"x", 200},
                                         {"y", 150}}));
        const auto [r, w] = redAndWhite(shown);
        EXPECT_GT(r, 50) << shadowSize;
        EXPECT_GT(w, 50) << shadowSize;
        // The copy moves with its own position.
        text->shadow()->x += 100;
        // The white count must stay exactly the same, since moving the copy may not disturb the
        // main text. The red count may differ by a fifth at most, so a copy that vanished or was
        // drawn twice would fail.
        const auto [r2, w2] = redAndWhite(shown);
        EXPECT_NEAR(r2, r, r / 5) << shadowSize;
        EXPECT_EQ(w2, w) << shadowSize;
    }
}

}  // namespace
