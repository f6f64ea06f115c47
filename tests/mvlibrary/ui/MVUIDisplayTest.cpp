/*
 * Runs the library's buttons, labels, paragraphs, full-screen images, bitmap texts and toggles on
 * a real engine and checks the display objects they build. The fixture writes two small images to
 * a temporary resource folder, creates the engine over it and fetches the MVUI object. Tests build
 * a widget from a table of options, often send touch phases through the engine's input, then read
 * back visibility, opacity, scale, position and callback order. The default window has two pixels
 * per content unit; a derived fixture has one, because text is built differently on the two.
 */
#include "mvlibrary/core/MVLibrary.h"
#include "mvlibrary/ui/MVStateButton.h"
#include "mvlibrary/ui/MVUI.h"
#include "platform/DisplayFixtures.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/display/DisplayFactory.h"
#include "platform/input/Input.h"
#include "support/Printed.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using mvlibrary::LegacyButton;
namespace fs = std::filesystem;

class LegacyDisplay : public ::testing::Test {
protected:
    // 960 × 640 pixels over the 480 × 320 content area give two pixels per unit, which is what the
    // doubled font sizes and half scales in the tests below rest on.
    explicit LegacyDisplay(int pixelWidth = 960, int pixelHeight = 640)
        : engine(platform::EngineOptions{
              .pixelWidth = pixelWidth, .pixelHeight = pixelHeight, .resourceDir = resources.path()}) {
        // The images are written after the engine is built but before a button asks for them. Both
        // are 40 × 20, so swapping them on a press does not change the button's bounds.
        fixtures::writePng(fs::path(resources.path()) / "up.png", 40, 20,
                           [](int, int) { return fixtures::kRed; });
        fixtures::writePng(fs::path(resources.path()) / "down.png", 40, 20,
                           [](int, int) { return fixtures::kBlue; });
        ui = mvlibrary::MVUI::of(engine);
    }
    // A 40 × 20 button centred at (100, 100): content bounds 80 … 120, 90 … 110.
    std::shared_ptr<LegacyButton> button(mv::TablePtr o = mv::table()) {
        if (!o->has("defaultSrc")) o->set("defaultSrc", "up.png");
        if (!o->has("overSrc")) o->set("overSrc", "down.png");
        auto b = ui->newButton(o);
        b->x = 100;
        b->y = 100;
        return b;
    }
    bool touch(const char* phase, double x, double y) { return engine.input().touch(phase, x, y, 1); }

    // Order matters here: the engine's options take the path of resources, and printed is made
    // from the engine, so each has to be declared after what it uses.
    testing_support::TempDir resources;
    platform::Engine engine;
    Printed printed = capturePrints(engine);
    std::shared_ptr<mvlibrary::MVUI> ui;
};

class LegacyDisplayAtOnePixelPerUnit : public LegacyDisplay {
protected:
    // One pixel per unit, so text is built at its plain size and scale.
    LegacyDisplayAtOnePixelPerUnit() : LegacyDisplay(480, 320) {}
};

struct Step {
    const char* phase;
    double x, y;
    // Exactly one of the two images is visible after a step, so this one flag settles both checks.
    bool overShown;  // after the step
};

TEST_F(LegacyDisplay, ButtonTouchesThroughTheRealInput) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        // Names the handler added beside onRelease, which is set in every case. With "event" it
        // must therefore stay silent, since onEvent takes its place.
        const char* callbacks;  // "event", "release", "pressTrue", "pressNil"
        bool active;
        std::vector<std::string> calls;
        std::vector<std::string> below;  // phases the object under the button got
    };
    // The x and y given to onEvent count from the button's top left corner at (80, 90): a touch at
    // (110, 105) arrives as 30, 15. The object below sees "began" unless the press answers true.
    // Later phases of an active button's touch do not reach it, while an inactive button lets
    // every phase through.
    const std::vector<Case> cases = {
        {"tap",
         {{"began", 100, 100, true}, {"ended", 100, 100, false}},
         "release",
         true,
         {"release"},
         {"began"}},
        {"out and back",
         {{"began", 100, 100, true},
          {"moved", 150, 100, false},
          {"moved", 120, 110, true},  // the edge counts as inside
          {"ended", 119, 100, false}},
         "release",
         true,
         {"release"},
         {"began"}},
        {"ended outside",
         {{"began", 100, 100, true}, {"moved", 150, 100, false}, {"ended", 150, 100, false}},
         "release",
         true,
         {},
         {"began"}},
        {"cancelled",
         {{"began", 100, 100, true}, {"cancelled", 100, 100, false}},
         "release",
         true,
         {},
         {"began"}},
        {"onEvent wins over onRelease",
         {{"began", 100, 100, true}, {"ended", 110, 105, false}},
         "event",
         true,
         {"press 20 10", "release 30 15"},
         {"began"}},
        {"a press answering true consumes the touch",
         {{"began", 100, 100, true}, {"ended", 100, 100, false}},
         "pressTrue",
         true,
         {"press", "release"},
         {}},
        {"a press answering nothing lets it pass",
         {{"began", 100, 100, true}, {"ended", 100, 100, false}},
         "pressNil",
         true,
         {"press", "release"},
         {"began"}},
        {"inactive",
         {{"began", 100, 100, false}, {"ended", 100, 100, false}},
         "release",
         false,
         {},
         {"began", "ended"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> calls, below;
        // Created before the button, so it lies beneath it and gets only what the button lets
        // pass.
        auto under = engine.display().newRect(100, 100, 60, 60);
        under->addEventListener("touch", mv::Value([&below](mv::Args a) -> mv::Value {
                                    below.push_back(mv::arg(a, 0).tableOr(mv::table())->string("phase"));
                                    return true;
                                }));
        auto o = mv::table();
        const std::string kind = c.callbacks;
        // The handlers made here answer nil, which does not count as consuming the touch; the
        // "pressNil" case depends on that.
        auto log = [&calls](std::string what) {
            return mv::Value([&calls, what](mv::Args) -> mv::Value {
                calls.push_back(what);
                return mv::Value();
            });
        };
        o->set("onRelease", log("release"));
        if (kind == "event") {
            o->set("id", "close");
            o->set("onEvent", mv::Value([&calls](mv::Args a) -> mv::Value {
                       const auto e = mv::arg(a, 0).tableOr(mv::table());
                       EXPECT_EQ(e->string("id"), "close");
                       calls.push_back(e->string("phase") + " " + std::to_string(int(e->number("x"))) + " " +
                                       std::to_string(int(e->number("y"))));
                       return mv::Value();
                   }));
        } else if (kind == "pressTrue") {
            o->set("onPress", mv::Value([&calls](mv::Args) -> mv::Value {
                       calls.push_back("press");
                       return true;
                   }));
        } else if (kind == "pressNil") {
            o->set("onPress", log("press"));
        }
        auto b = button(o);
        b->isActive = c.active;
        for (const Step& s : c.steps) {
            touch(s.phase, s.x, s.y);
            EXPECT_EQ(b->overImage()->isVisible, s.overShown) << s.phase << " " << s.x;
            EXPECT_EQ(b->defaultImage()->isVisible, !s.overShown) << s.phase << " " << s.x;
        }
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(below, c.below);
        // Each sequence finishes with "ended" or "cancelled", and the flag must be down after
        // either, wherever the finger was at the time.
        EXPECT_FALSE(b->isFocus);
        // The engine outlives the loop pass, while the listeners hold references to calls and
        // below, which do not. Both objects must go before the next case sends touches to the same
        // spot.
        b->removeSelf();
        under->removeSelf();
    }
}

TEST_F(LegacyDisplay, ButtonSizeIsItsImagesAndItsOriginTheirCentre) {
    // The options give both images a size of 30 × 10 in place of the files' 40 × 20. Centred on x
    // = 100, the left edge is 100 - 15 = 85.
    auto b = button(mv::record({{"defaultX", 30}, {"defaultY", 10}, {"overX", 30}, {"overY", 10}}));
    EXPECT_DOUBLE_EQ(b->contentWidth(), 30);
    EXPECT_DOUBLE_EQ(b->contentHeight(), 10);
    EXPECT_DOUBLE_EQ(b->contentBounds().xMin, 85);
}

TEST_F(LegacyDisplay, SelectedButtonRestsOnItsOverImage) {
    auto b = button();
    // Selecting swaps the roles of the two images: the over image shows at rest and the default
    // image while pressed.
    b->setSelected(true);
    EXPECT_TRUE(b->overImage()->isVisible);
    touch("began", 100, 100);
    EXPECT_TRUE(b->defaultImage()->isVisible);
    EXPECT_FALSE(b->overImage()->isVisible);
    touch("ended", 100, 100);
    EXPECT_TRUE(b->overImage()->isVisible);
}

TEST_F(LegacyDisplay, EmbossOpacitiesFollowTheColourUntilAPressGivesEveryPieceTheRestingImages) {
    struct Case {
        mv::Value colour;
        double highlight, shadow;
    };
    // A colour is bright when the mean of its first three components is above 127, with no scaling
    // first. White written as 1, 1, 1 has mean 1 and so gets the opacities of a dark colour.
    const std::vector<Case> cases = {
        {mv::Value(), 20.0 / 255, 128.0 / 255},                        // default white 255: bright
        {mv::Value(mv::list({1, 1, 1, 1})), 140.0 / 255, 20.0 / 255},  // white 0…1: dark
    };
    for (const Case& c : cases) {
        auto o = mv::record({{"text", "OK"}, {"emboss", true}, {"offsetX", 2}, {"offsetY", 3}});
        if (!c.colour.isNil()) o->set("textColor", c.colour);
        auto b = button(o);
        // The two images come first, then highlight, shadow and text, so the text is drawn over
        // its own emboss.
        ASSERT_EQ(b->numChildren(), 5u);
        EXPECT_EQ(b->child(2), b->highlight);
        EXPECT_EQ(b->child(3), b->shadow);
        EXPECT_EQ(b->child(4), b->text);
        EXPECT_NEAR(b->highlight->alpha, c.highlight, 1e-9);
        EXPECT_NEAR(b->shadow->alpha, c.shadow, 1e-9);
        EXPECT_DOUBLE_EQ(b->text->alpha, 1);
        // 0.75 differs from every opacity the pieces start with, so finding it on them later shows
        // that it was copied from the resting image. The release does not bring the old values
        // back.
        b->defaultImage()->alpha = 0.75;
        touch("began", 100, 100);
        for (const platform::DisplayObject* piece :
             {static_cast<platform::DisplayObject*>(b->highlight.get()),
              static_cast<platform::DisplayObject*>(b->shadow.get()), b->text.get()})
            EXPECT_DOUBLE_EQ(piece->alpha, 0.75) << "the resting image's opacity";
        touch("ended", 100, 100);
        for (const platform::DisplayObject* piece :
             {static_cast<platform::DisplayObject*>(b->highlight.get()),
              static_cast<platform::DisplayObject*>(b->shadow.get()), b->text.get()})
            EXPECT_DOUBLE_EQ(piece->alpha, 0.75);
        // Offsets from the text at (2, 3): the highlight lies 1.5 units further right and down,
        // the shadow 1 unit left and up.
        EXPECT_DOUBLE_EQ(b->highlight->x, 3.5);
        EXPECT_DOUBLE_EQ(b->highlight->y, 4.5);
        EXPECT_DOUBLE_EQ(b->shadow->x, 1);
        EXPECT_DOUBLE_EQ(b->shadow->y, 2);
        EXPECT_DOUBLE_EQ(b->text->x, 2);
        b->removeSelf();
    }
}

TEST_F(LegacyDisplay, HighResolutionLabelsAreDoubleSizeAtHalfScale) {
    auto b = button(mv::record({{"text", "OK"}, {"size", 12}}));
    auto t = std::dynamic_pointer_cast<platform::Text>(b->text);
    ASSERT_TRUE(t);
    // Size 12 is built as 24 and shown at half scale, so it covers the same units but has glyphs
    // drawn for two pixels per unit.
    EXPECT_DOUBLE_EQ(t->fontSize(), 24);
    EXPECT_DOUBLE_EQ(t->xScale, 0.5);
    EXPECT_DOUBLE_EQ(t->yScale, 0.5);
}

TEST_F(LegacyDisplayAtOnePixelPerUnit, LabelsKeepTheirSizeAtScaleOne) {
    auto b = button(mv::record({{"text", "OK"}, {"size", 12}}));
    auto t = std::dynamic_pointer_cast<platform::Text>(b->text);
    ASSERT_TRUE(t);
    EXPECT_DOUBLE_EQ(t->fontSize(), 12);
    EXPECT_DOUBLE_EQ(t->xScale, 1);
}

TEST_F(LegacyDisplay, EachPressAndReleaseMultipliesTheLabelsScaleByTheRestingOverThePressedScale) {
    auto b = button(mv::record({{"text", "OK"}, {"overScale", 2}}));
    double expected = 0.5;  // half scale on this screen
    ASSERT_DOUBLE_EQ(b->text->xScale, expected);
    // The factor is applied to the current scale rather than to a stored one, so it builds up: 0.5
    // becomes 0.25, 0.125 and finally 0.0625. "moved" counts as a call too.
    for (const char* phase : {"began", "moved", "ended"}) {
        touch(phase, 100, 100);
        expected *= 0.5;  // 1 over 2, on every call
        EXPECT_DOUBLE_EQ(b->text->xScale, expected) << phase;
        EXPECT_DOUBLE_EQ(b->text->yScale, expected) << phase;
    }
    b->removeSelf();
    auto plain = button(mv::record({{"text", "OK"}}));
    touch("began", 100, 100);
    touch("ended", 100, 100);
    EXPECT_DOUBLE_EQ(plain->text->xScale, 0.5) << "an over image at its own scale leaves the label";
}

TEST_F(LegacyDisplay, SetTextReplacesTheLabel) {
    auto b = button(mv::record({{"text", "one"}, {"emboss", true}}));
    b->setText("two");
    // All three text pieces are swapped for new ones. A count above 5 would mean that old pieces
    // stayed in the group.
    EXPECT_EQ(b->numChildren(), 5u);
    EXPECT_EQ(std::dynamic_pointer_cast<platform::Text>(b->text)->text(), "two");
}

TEST_F(LegacyDisplay, LabelCentresOnTopWithItsShadowOffset) {
    struct Case {
        mv::TablePtr bounds;
        const char* align;
        mv::Value colour;
        double shadowOffset;
        double shadowAlpha;
    };
    const std::vector<Case> cases = {
        // The more-games title: dark {1, 1, 1, 1}, shadow one unit above.
        {mv::list({0, 0, 0, 0}), "center", mv::Value(mv::list({1, 1, 1, 1})), -1, 20.0 / 255},
        {mv::list({10, 50, 100, 0}), "left", mv::Value(), 1, 128.0 / 255},
        {mv::list({10, 50, 100, 0}), "right", mv::Value(), 3, 128.0 / 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        auto o = mv::record({{"bounds", c.bounds},
                             {"text", "Title"},
                             {"size", 20},
                             {"shadow", true},
                             {"align", c.align},
                             {"shadowOffSetY", c.shadowOffset}});
        if (!c.colour.isNil()) o->set("textColor", c.colour);
        auto label = ui->newLabel(o);
        ASSERT_TRUE(label->text && label->shadow);
        EXPECT_EQ(label->child(0), label->shadow);  // behind the text
        // Bounds are left, top, width and height, read with indexes from 1. The height plays no
        // part in these checks.
        const double left = c.bounds->number(1), top = c.bounds->number(2), width = c.bounds->number(3);
        const double w = label->text->width();
        // The text is placed by its centre. With left 10 and width 100, left alignment gives 10 +
        // w / 2 and right alignment 110 - w / 2, so the text's edge meets the bounds.
        const double x = std::string(c.align) == "left"    ? left + w / 2
                         : std::string(c.align) == "right" ? left + width - w / 2
                                                           : left + width / 2;
        EXPECT_DOUBLE_EQ(label->text->x, x);
        // The text's centre, not its upper edge, sits on the top of the bounds.
        EXPECT_DOUBLE_EQ(label->text->y, top);
        EXPECT_DOUBLE_EQ(label->shadow->y, top + c.shadowOffset);
        EXPECT_NEAR(label->shadow->alpha, c.shadowAlpha, 1e-9);
        label->setText("A much longer title");
        EXPECT_EQ(label->shadow->text(), "A much longer title");
        EXPECT_DOUBLE_EQ(label->text->y, top);
        // A longer text has a new width, so its centre must be worked out again to keep the left
        // edge where it was.
        if (std::string(c.align) == "left") {
            EXPECT_DOUBLE_EQ(label->text->x, left + label->text->width() / 2);
        }
        // Nil means no change: it neither clears the label nor raises an error.
        label->setText(mv::Value());
        EXPECT_EQ(label->text->text(), "A much longer title");
    }
}

TEST_F(LegacyDisplay, LabelWithoutBoundsIsAnEmptyGroup) {
    auto label = ui->newLabel(mv::record({{"text", "x"}}));
    // Without bounds neither text nor shadow is created, so code using such a label has to expect
    // a null text.
    EXPECT_EQ(label->numChildren(), 0u);
    label->setText("y");  // no operations to speak of: nothing happens
    EXPECT_FALSE(label->text);
}

TEST_F(LegacyDisplay, LabelFillColourTakesMissingComponentsAs255) {
    auto label =
        ui->newLabel(mv::record({{"bounds", mv::list({0, 0, 0, 0})}, {"text", "x"}, {"shadow", true}}));
    // A string and nil both count as missing. Given numbers are stored unscaled beside the 255s,
    // and the shadow keeps its black.
    label->setFillColor(0.5, "x", mv::Value(), 0.25);
    EXPECT_EQ(label->text->fillColor, (platform::Color{0.5f, 255, 255, 0.25f}));
    EXPECT_EQ(label->shadow->fillColor, (platform::Color{0, 0, 0, 1}));
}

TEST_F(LegacyDisplay, ParagraphLinesStandOneLineHeightApart) {
    auto format = mv::record({{"size", 10}, {"lineHeight", 1.5}, {"align", "right"}});
    // The newline stands between spaces and so is a word of its own, which ends the line. It is
    // dropped from the stored text, where each word is followed by one space.
    auto p = ui->newParagraph("one two \n three", 100, mv::Value(format));
    ASSERT_EQ(p->numChildren(), 2u);
    EXPECT_EQ(p->text, "one two three ");
    for (std::size_t n = 0; n < 2; ++n) {
        auto line = std::dynamic_pointer_cast<platform::Text>(p->child(n));
        // The first line is already one line height down: 10 × 1.5 = 15, then 30.
        EXPECT_DOUBLE_EQ(line->y, 15.0 * double(n + 1));
        EXPECT_DOUBLE_EQ(line->anchorX, 1);
        // Unlike button labels, paragraph lines keep the size asked for, even at two pixels per
        // unit.
        EXPECT_DOUBLE_EQ(line->fontSize(), 10);
    }
    // The colour chosen is written back.
    ASSERT_TRUE(format->table("color"));
    // The caller's format table is changed by the call, so a table used again carries the colour
    // along.
    EXPECT_EQ(format->table("color")->number(1), 255);
    // A bare number is accepted in place of a format table, and the lines are then left aligned.
    auto byNumber = ui->newParagraph("a b", 100, mv::Value(12));
    EXPECT_DOUBLE_EQ(std::dynamic_pointer_cast<platform::Text>(byNumber->child(0))->anchorX, 0);
}

TEST_F(LegacyDisplay, FullScreenImageByScreenClass) {
    fixtures::writePng(fs::path(resources.path()) / "bg.png", 8, 8, [](int, int) { return fixtures::kRed; });
    fixtures::writePng(fs::path(resources.path()) / "bg_960x540.png", 960, 540,
                       [](int, int) { return fixtures::kRed; });
    fixtures::writePng(fs::path(resources.path()) / "bg_1024x768.png", 1024, 768,
                       [](int, int) { return fixtures::kRed; });
    struct Case {
        const char* device;
        double width, scale;
    };
    // With no device flag the plain file is stretched to 480 × 320. On "android" 960 × 540 shrinks
    // by 320 / 540 to about 568.9 × 320, filling the height. On "iPad" 1024 × 768 shrinks by
    // 0.46875 to 480 × 360, filling the width.
    for (const Case& c :
         std::vector<Case>{{"", 480, 1}, {"android", 960, 320.0 / 540}, {"iPad", 1024, 0.46875}}) {
        SCOPED_TRACE(c.device);
        auto device = mv::table();
        if (*c.device) device->set(c.device, true);
        // A new table replaces the global for each case, so the flag of the previous device does
        // not linger.
        engine.globals().set("platform", device);
        auto group = engine.display().newGroup();
        auto image = ui->newImageAllRect(group.get(), "bg.png", 480, 320);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->parent(), group.get());
        EXPECT_DOUBLE_EQ(image->width(), c.width);
        EXPECT_DOUBLE_EQ(image->xScale, c.scale);
        EXPECT_DOUBLE_EQ(image->x, 240);
        EXPECT_DOUBLE_EQ(image->y, 160);
    }
}

TEST_F(LegacyDisplay, RegisterGlobalFontSetsTheGlobal) {
    ui->registerGlobalFont("Pixel", "kFontPixel");
    EXPECT_EQ(engine.globals().get("kFontPixel"), mv::Value("Pixel"));
}

TEST_F(LegacyDisplay, BitmapTextsTakeTheConfiguredSpacingForTheScreen) {
    fixtures::writePng(fs::path(resources.path()) / "f.png", 3, 4, [](int, int) { return fixtures::kWhite; });
    std::ofstream(fs::path(resources.path()) / "f.fnt.json")
        << R"({"image": "f.png", "lineHeight": 5, "charSpacing": 1, "spaceWidth": 2, "glyphs": {"A": [0, 0, 3, 4]}})";
    engine.globals().set("configBitmapFonts",
                         mv::record({{"f", mv::record({{"charSpacing", 4}, {"charSpacing2x", 7}})}}));
    auto t = ui->createBitmapText(mv::record({{"fontName", "f"}, {"x", 10}, {"y", 20}, {"text", "AA"}}));
    // At two pixels per unit charSpacing2x is used instead of charSpacing, and as given, without
    // doubling.
    EXPECT_DOUBLE_EQ(t->charSpacing(), 7);
    EXPECT_DOUBLE_EQ(t->spaceWidth(), 4);  // the font's own, doubled
    EXPECT_DOUBLE_EQ(t->xScale, 0.5);
    // Each "A" is 3 wide in the font and doubled to 6, with one gap of 7 between them. This is 19
    // before the half scale is applied.
    EXPECT_DOUBLE_EQ(t->width(), 6 + 7 + 6);
    EXPECT_DOUBLE_EQ(t->x, 10);
    EXPECT_DOUBLE_EQ(t->anchorX, 0.5);

    auto b = button(mv::record({{"text", "A"}, {"isBitmapFont", true}, {"font", "f"}, {"fontScale", 2}}));
    ASSERT_TRUE(b->getBitmapText());
    // The bitmap text follows the two images directly, as this button has no highlight or shadow.
    // Replacing the text must therefore keep the count at 3.
    EXPECT_EQ(b->child(2), b->getBitmapText());
    EXPECT_DOUBLE_EQ(b->getBitmapText()->textScale(), 2);
    EXPECT_DOUBLE_EQ(b->getBitmapText()->xScale, 0.5);
    b->setText("AA");
    EXPECT_EQ(b->numChildren(), 3u);
    EXPECT_EQ(b->getBitmapText()->text(), "AA");
}

TEST_F(LegacyDisplayAtOnePixelPerUnit, BitmapTextsAtScaleOne) {
    // There is no 2x value here and none is needed at one pixel per unit: the configured 9 is used
    // unchanged. The test writes no files for this font, so the settings have to apply without
    // them.
    engine.globals().set("configBitmapFonts", mv::record({{"x", mv::record({{"spaceWidth", 9}})}}));
    auto t = ui->createBitmapText(mv::record({{"fontName", "x"}, {"text", "A B"}}));
    EXPECT_DOUBLE_EQ(t->spaceWidth(), 9);
    EXPECT_DOUBLE_EQ(t->xScale, 1);
}

TEST_F(LegacyDisplay, ToggleCyclesOnReleasesAndCallsTheReleasedMembersCallback) {
    std::vector<std::string> calls;
    auto release = [&calls](std::string n) {
        return mv::Value([&calls, n](mv::Args) -> mv::Value {
            calls.push_back(n);
            return mv::Value();
        });
    };
    // The callback arrays may be shorter than the button list or hold something that is not a
    // function; such members simply have no callback. defaultVisible counts from 1.
    auto toggle = mvlibrary::MVStateButton::of(engine)->newToggle(
        mv::record({{"buttons", mv::list({"up.png", "up.png", "up.png"})},
                    {"buttonsOver", mv::list({"down.png", "down.png", "down.png"})},
                    {"onReleaseArray", mv::list({release("r1"), "not a function", release("r3")})},
                    {"onPressArray", mv::list({release("p1")})},
                    {"defaultVisible", 1}}));
    toggle->x = 100;
    toggle->y = 100;
    auto shown = [&] {
        std::vector<bool> v;
        for (std::size_t i = 0; i < toggle->numChildren(); ++i)
            v.push_back(toggle->child(i)->isVisible);
        return v;
    };
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
    const std::vector<std::vector<bool>> after = {
        {false, true, false}, {false, false, true}, {true, false, false}};
    // Each tap lands on the member shown at that moment, then the next one appears, and after the
    // third the first returns. The callback is that of the member released: p1 and r1 on the first
    // tap, nothing on the second, r3 on the third.
    for (const auto& expected : after) {
        touch("began", 100, 100);
        touch("ended", 100, 100);
        EXPECT_EQ(shown(), expected);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"p1", "r1", "r3"}));
}

TEST_F(LegacyDisplay, ToggleNeedsTwoImages) {
    // Gives the error's message, or an empty string when the toggle was built. Only mv::Error is
    // caught, so an exception of another type fails the test.
    const auto failure = [&](mv::TablePtr params) {
        try {
            mvlibrary::MVStateButton::of(engine)->newToggle(params);
        } catch (const mv::Error& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_NE(failure(mv::record({{"buttons", mv::list({"up.png"})}})), "");
    EXPECT_NE(failure(mv::table()), "");
    // Two images are enough; the over images and the callbacks may be left out.
    EXPECT_EQ(failure(mv::record({{"buttons", mv::list({"up.png", "up.png"})}})), "");
}

TEST_F(LegacyDisplay, TheLibraryStartUpSetsTheGlobal) {
    mvlibrary::startLibrary(engine, {});
    // The global must hold an MVUI object; a value of another type would not do.
    EXPECT_TRUE(engine.globals().get("MVUI").as<mvlibrary::MVUI>());
}

}  // namespace
