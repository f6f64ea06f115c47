/*
 * Checks the image helpers of mvlibrary::util for sizes, bounds, drawn pixels, warnings, error
 * texts and sprite events, against a small picture and a sheet description built here. The fixture
 * writes the picture into a temporary directory that serves as the engine's resources and
 * registers the description as a module, so a test can name it by path or pass the record itself.
 * Both ways lead to the same record and thus to one cached sheet. Frame numbers count from 1. The
 * proportion test is plain arithmetic and needs no engine.
 */
#include "mvlibrary/media/MVUtilImages.h"

#include "platform/DisplayFixtures.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "support/Printed.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace util = mvlibrary::util;
using Names = std::vector<std::string>;
using Numbers = std::vector<std::size_t>;

namespace {

// The test sheet, 96 × 32 pixels:
//   1 "boat"     red, packed 72 × 30 at (0, 0), trimmed: at (8, 0) inside an untrimmed 88 × 30
//   2 "crate"    green 10 × 10 at (72, 0), not trimmed
//   3-5 "walk_01" .. "walk_03"  blue 4 × 4 at (82, 0), (86, 0), (90, 0)
//   6 "tall"     white 4 × 6 at (82, 10), trimmed in height only: inside 4 × 12
mv::TablePtr frame(double x, double y, double w, double h) {
    return mv::record({{"x", x}, {"y", y}, {"width", w}, {"height", h}});
}

mv::TablePtr makeSheetInfo() {
    // The trim takes 8 units off the left and 88 - 8 - 72 = 8 off the right; the height is
    // untouched.
    auto boat = frame(0, 0, 72, 30);
    boat->set("sourceX", 8);
    boat->set("sourceY", 0);
    boat->set("sourceWidth", 88);
    boat->set("sourceHeight", 30);
    // Without sourceX and sourceWidth the packed width of 4 counts as the full one. In height, 3
    // units are cut above and 12 - 3 - 6 = 3 below.
    auto tall = frame(82, 10, 4, 6);
    tall->set("sourceY", 3);
    tall->set("sourceHeight", 12);
    // The order of the list sets the frame numbers and must agree with the index below, or a name
    // would give another frame's picture.
    auto sheet = mv::record({{"frames", mv::list({boat, frame(72, 0, 10, 10), frame(82, 0, 4, 4),
                                                  frame(86, 0, 4, 4), frame(90, 0, 4, 4), tall})},
                             {"sheetContentWidth", 96},
                             {"sheetContentHeight", 32}});
    auto index =
        mv::record({{"boat", 1}, {"crate", 2}, {"walk_01", 3}, {"walk_02", 4}, {"walk_03", 5}, {"tall", 6}});
    // getSheet hands out the same record on every call. A name absent from the index has no frame
    // number, which the helpers answer with an empty result.
    return mv::record({{"getSheet", [sheet](mv::Args) { return sheet; }},
                       {"getFrameIndex", [index](mv::Args a) { return index->get(mv::arg(a, 0)); }}});
}

constexpr const char* kInfoModule = "assets.Test.Test-sheet";

class Images : public ::testing::Test {
protected:
    // Declared before the engine, since members are initialised in this order and the engine's
    // options take its path.
    testing_support::TempDir resources;
    platform::Engine engine{platform::EngineOptions{.resourceDir = resources.path()}};
    Printed printed = capturePrints(engine);
    mv::TablePtr info = makeSheetInfo();
    std::string image = "sheet.png";

    void SetUp() override {
        fixtures::writePng(resources / image, 96, 32, [](int x, int y) -> std::uint32_t {
            // The first match wins, so the second test means x 72 to 81 and the third x 82 to 93,
            // the three walk frames side by side.
            if (x < 72 && y < 30) return fixtures::kRed;
            if (x < 82 && y < 10) return fixtures::kGreen;
            if (x < 94 && y < 4) return fixtures::kBlue;
            return fixtures::kClear;
        });
        // Returns the fixture's own record, not a new one, so that the path and the record compare
        // as the same description.
        engine.modules().define(kInfoModule, [this](platform::Engine&) { return mv::Value(info); });
    }
    // Asks the cache on each call, so repeated calls give one sheet as long as something, such as
    // an image, still holds it.
    std::shared_ptr<platform::ImageSheet> sheet() {
        return util::newImageSheet(engine, image, kInfoModule).sheet;
    }
};

TEST_F(Images, ATrimmedFrameReadsItsUntrimmedSizeUnlessAskedForThePackedOne) {
    auto boat = util::imageFromImageSheet(engine, sheet(), kInfoModule, "boat");
    ASSERT_TRUE(boat);
    EXPECT_NE(std::dynamic_pointer_cast<util::UntrimmedImage>(boat), nullptr);
    EXPECT_EQ(boat->width(), 88);
    EXPECT_EQ(boat->height(), 30);
    EXPECT_EQ(boat->trimWidth(), 72);
    EXPECT_EQ(boat->trimHeight(), 30);
    // Scaling works on the untrimmed width: 88 * 1.5 = 132, where the packed one would give 108.
    boat->xScale = 1.5;
    EXPECT_DOUBLE_EQ(boat->contentWidth(), 88 * 1.5);
    EXPECT_EQ(boat->frame().sourceX, 8);

    // The last argument asks for the packed frame, so its source fields are ignored for the size.
    auto packed = util::imageFromImageSheet(engine, sheet(), info, 1, true);
    ASSERT_TRUE(packed);
    EXPECT_EQ(packed->width(), 72);
    EXPECT_EQ(packed->contentWidth(), 72);

    auto crate = util::imageFromImageSheet(engine, sheet(), info, "crate");
    ASSERT_TRUE(crate);
    EXPECT_EQ(std::dynamic_pointer_cast<util::UntrimmedImage>(crate), nullptr);
    EXPECT_EQ(crate->width(), 10);
    EXPECT_EQ(engine.stage()->numChildren(), 3u) << "images go on top of the stage";
}

// The boxes are those of an 88 x 30 rectangle whose anchor lies at (100, 50). With anchor 0.5, x
// runs from 100 - 44 = 56 to 144 and y from 50 - 15 = 35 to 65. Turned by 90 degrees the half
// sizes swap: 85 to 115 and 6 to 94. With xScale -1 and anchorX 0 the width runs left, from 100 -
// 88 = 12 to 100.
TEST_F(Images, BoundsOfATrimmedFrameSpanItsUntrimmedRectangle) {
    struct Case {
        double xScale, yScale, rotation, anchorX, anchorY;
        platform::Bounds expected;
    } cases[] = {
        {1, 1, 0, 0.5, 0.5, platform::Bounds::of(56, 35, 144, 65)},
        {2, 1, 0, 0, 0, platform::Bounds::of(100, 50, 276, 80)},
        {1, 1, 0, 1, 1, platform::Bounds::of(12, 20, 100, 50)},
        {1, 1, 90, 0.5, 0.5, platform::Bounds::of(85, 6, 115, 94)},
        {-1, 2, 0, 0, 0.5, platform::Bounds::of(12, 20, 100, 80)},  // mirrored: reaches left of the anchor
    };
    for (const Case& c : cases) {
        auto boat = util::imageFromImageSheet(engine, sheet(), info, "boat");
        boat->x = 100;
        boat->y = 50;
        boat->xScale = c.xScale;
        boat->yScale = c.yScale;
        boat->rotation = c.rotation;
        boat->anchorX = c.anchorX;
        boat->anchorY = c.anchorY;
        const platform::Bounds b = boat->contentBounds();
        const std::string what =
            "scale " + std::to_string(c.xScale) + " rotation " + std::to_string(c.rotation);
        EXPECT_NEAR(b.xMin, c.expected.xMin, 1e-9) << what;
        EXPECT_NEAR(b.yMin, c.expected.yMin, 1e-9) << what;
        EXPECT_NEAR(b.xMax, c.expected.xMax, 1e-9) << what;
        EXPECT_NEAR(b.yMax, c.expected.yMax, 1e-9) << what;
        boat->removeSelf();
    }
}

// The untrimmed rectangle covers x 100 to 188, the packed part x 108 to 180. So 104 lies in the
// left border, 110 and 178 just inside the red, and 190 beyond the rectangle.
TEST_F(Images, ATrimmedFrameIsDrawnAtItsOffsetInsideTheUntrimmedRectangle) {
    auto boat = util::imageFromImageSheet(engine, sheet(), info, "boat");
    boat->anchorX = 0;
    boat->anchorY = 0;
    boat->x = 100;
    boat->y = 100;
    // Pixels are read back from the renderer, so drawing has to follow the last property change.
    engine.render();
    // Two pixels per unit; the packed part starts 8 units into the 88-unit rectangle.
    const auto at = [&](double cx, double cy) { return engine.renderer().pixel(int(cx * 2), int(cy * 2)); };
    const auto isRed = [&](double cx, double cy) {
        const auto px = at(cx, cy);
        return fixtures::red(px) > 200 && fixtures::green(px) < 50 && fixtures::blue(px) < 50;
    };
    EXPECT_FALSE(isRed(104, 110)) << "the cut-off border stays empty";
    EXPECT_TRUE(isRed(110, 110));
    EXPECT_TRUE(isRed(178, 110));
    EXPECT_FALSE(isRed(190, 110));
}

// Whether a write warns is decided per axis: only a size that comes from the source fields does,
// and the new value holds either way.
TEST_F(Images, WritingASizeTheSourceFixesWarnsAndStillWrites) {
    auto boat = util::imageFromImageSheet(engine, sheet(), info, "boat");
    boat->setWidth(100);
    EXPECT_EQ(boat->width(), 100);
    EXPECT_EQ(*printed, (std::vector<std::string>{"WARNING: Setting width on a trimmed image."}));
    printed->clear();
    // Writing by property name has to warn just as the setter does.
    ASSERT_TRUE(boat->setProperty("height", 60));
    EXPECT_EQ(boat->height(), 60);
    EXPECT_EQ(*printed, (std::vector<std::string>{"WARNING: Setting height on a trimmed image."}));

    printed->clear();
    auto tall = util::imageFromImageSheet(engine, sheet(), info, "tall");
    EXPECT_EQ(tall->width(), 4);
    EXPECT_EQ(tall->height(), 12);
    tall->setWidth(8);
    EXPECT_TRUE(printed->empty()) << "its width is the packed one";
    tall->setHeight(24);
    EXPECT_EQ(printed->size(), 1u);

    printed->clear();
    util::imageFromImageSheet(engine, sheet(), info, "crate")->setWidth(20);
    util::imageFromImageSheet(engine, sheet(), info, "boat", true)->setWidth(20);
    EXPECT_TRUE(printed->empty());
}

// Descriptions are told apart by the identity of their record, not by content: makeSheetInfo
// builds an equal but separate record, and that gets another sheet.
TEST_F(Images, SheetsAreCachedPerImageAndDescriptionWhileInUse) {
    auto first = util::newImageSheet(engine, image, kInfoModule);
    EXPECT_EQ(first.info, info);
    EXPECT_EQ(util::newImageSheet(engine, image, info).sheet, first.sheet)
        << "the module path and its record alike";

    // Another description of the same picture gets a sheet of its own frames.
    auto otherInfo = makeSheetInfo();
    const auto other = util::newImageSheet(engine, image, otherInfo);
    EXPECT_NE(other.sheet, first.sheet);
    EXPECT_EQ(util::newImageSheet(engine, image, otherInfo).sheet, other.sheet);

    // A sheet given in place of a picture name comes back as it is.
    auto passed = util::newImageSheet(engine, first.sheet, kInfoModule);
    EXPECT_EQ(passed.sheet, first.sheet);

    // Held only by an image, the sheet stays; once nothing holds it, it is made again.
    auto crate = util::imageFromImageSheet(engine, first.sheet, info, "crate");
    const platform::ImageSheet* address = first.sheet.get();
    // Watches the sheet without owning it, so its expiry below shows that the cache does not keep
    // it alive.
    std::weak_ptr<platform::ImageSheet> weak = first.sheet;
    first.sheet.reset();
    passed.sheet.reset();
    // Comparing addresses means something only while the old sheet lives, which crate sees to
    // here.
    EXPECT_EQ(util::newImageSheet(engine, image, info).sheet.get(), address);
    crate->removeSelf();
    crate.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(util::newImageSheet(engine, image, info).sheet);
}

TEST_F(Images, MissingDescriptionsSheetsInputsAndWrongKindsStop) {
    // The texts must match exactly, down to the trailing space after "missing input". A null sheet
    // or an empty value counts as missing, while 7 as a description and true as a frame are
    // present but of the wrong kind.
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[&] { util::newImageSheet(engine, image, "assets.Test.Missing-sheet"); },
         "ERROR : MVUtil : newImageSheet - sheetInfo could not be created"},
        {[&] { util::newImageSheet(engine, "missing.png", info); },
         "ERROR : MVUtil : newImageSheet - imageSheet could not be created"},
        {[&] { util::imageFromImageSheet(engine, nullptr, info, 1); },
         "ERROR : MVUtil : imageFromImageSheet - missing input "},
        {[&] { util::imageFromImageSheet(engine, sheet(), info, mv::Value()); },
         "ERROR : MVUtil : imageFromImageSheet - missing input "},
        {[&] { util::imageFromImageSheet(engine, sheet(), 7, 1); },
         "MVUtil : getSheetInfoAndIndex - Incorrect sheetNameOrSheetInfo!"},
        {[&] { util::imageFromImageSheet(engine, sheet(), info, true); },
         "MVUtil : getSheetInfoAndIndex - Incorrect imageNameOrIndex!"},
        {[&] { util::imageFromImageSheetSize(engine, false, "boat"); },
         "MVUtil : imageFromImageSheetSize - Incorrect sheetNameOrSheetInfo!"},
    };
    for (const auto& [call, message] : cases) {
        try {
            call();
            ADD_FAILURE() << message;
        } catch (const mv::Error& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
    // A frame that cannot be found is no error. An unknown name, 7 past the six frames and 0 below
    // the first all give a null image.
    EXPECT_FALSE(util::imageFromImageSheet(engine, sheet(), info, "nothing"));
    EXPECT_FALSE(util::imageFromImageSheet(engine, sheet(), info, 7));
    EXPECT_FALSE(util::imageFromImageSheet(engine, sheet(), info, 0));
}

TEST_F(Images, FrameSizesAreTheUntrimmedOnes) {
    EXPECT_EQ(util::imageFromImageSheetSize(engine, kInfoModule, "boat"),
              (std::pair<double, double>{88, 30}));
    EXPECT_EQ(util::imageFromImageSheetSize(engine, info, "crate"), (std::pair<double, double>{10, 10}));
    EXPECT_EQ(util::imageFromImageSheetSize(engine, info, "tall"), (std::pair<double, double>{4, 12}));
    EXPECT_FALSE(util::imageFromImageSheetSize(engine, info, "nothing"));
}

// Fit is the smaller of w / wIn and h / hIn, fill the larger. For 480 x 320 and 512 x 384 the
// ratios are 0.9375 and about 0.833, so fit is 320 / 384 and fill 480 / 512.
TEST(Proportions, FitKeepsTheInnerSizeInsideAndFillCoversTheOuter) {
    struct Case {
        double w, h, wIn, hIn, fit, fill;
    } cases[] = {
        {480, 320, 512, 384, 320.0 / 384, 480.0 / 512},
        {320, 568, 512, 384, 320.0 / 512, 568.0 / 384},
        {100, 100, 50, 50, 2, 2},
        {200, 100, 100, 100, 1, 2},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(util::fitProportion(c.w, c.h, c.wIn, c.hIn), c.fit) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(util::fillProportion(c.w, c.h, c.wIn, c.hIn), c.fill) << c.w << "x" << c.h;
        EXPECT_LE(c.wIn * c.fit, c.w + 1e-9);
        EXPECT_LE(c.hIn * c.fit, c.h + 1e-9);
        EXPECT_GE(c.wIn * c.fill, c.w - 1e-9);
        EXPECT_GE(c.hIn * c.fill, c.h - 1e-9);
    }
}

TEST_F(Images, BackgroundsFillTheScreen) {
    // The background helpers take the screen, its centre and the background size from the globals,
    // so these are set before the calls.
    auto& g = engine.globals();
    g.set("screenWidth", 320);
    g.set("screenHeight", 568);
    g.set("centerX", 160);
    g.set("centerY", 284);
    g.set("application", mv::record({{"content", mv::record({{"bgWidth", 512}, {"bgHeight", 384}})}}));
    fixtures::writePng(resources / "bg.png", 8, 6, [](int, int) { return fixtures::kBlue; });
    auto bg = util::bgImageFromImageName(engine, "bg.png");
    ASSERT_TRUE(bg);
    // The ratios are 320 / 512 = 0.625 and 568 / 384, about 1.479, so the height decides and the
    // width overhangs at about 757. The file's own 8 x 6 pixels play no part.
    EXPECT_DOUBLE_EQ(bg->width(), 512 * 568.0 / 384);
    EXPECT_DOUBLE_EQ(bg->height(), 568);
    EXPECT_EQ(bg->x, 160);
    EXPECT_EQ(bg->y, 284);

    auto framed = util::bgImageFromImageSheet(engine, sheet(), info, "boat");
    ASSERT_TRUE(framed);
    // The larger of 320 / 88 and 568 / 30 is about 18.93. The frame is scaled rather than resized,
    // and its position stays at 0 instead of moving to the centre.
    EXPECT_DOUBLE_EQ(framed->xScale, 568.0 / 30) << "by the untrimmed 88 x 30";
    EXPECT_EQ(framed->yScale, framed->xScale);
    EXPECT_EQ(framed->x, 0);
}

TEST_F(Images, FrameNumbersOfNamesAndNumberedFormats) {
    // Names without a frame are dropped, so the result can be shorter than the list. A single name
    // works like a list of one.
    EXPECT_EQ(util::frameIndexesFromImageSheetByName(info, mv::list({"walk_01", "nothing", "walk_03"})),
              (Numbers{3, 5}));
    EXPECT_EQ(util::frameIndexesFromImageSheetByName(info, "crate"), (Numbers{2}));
    EXPECT_EQ(util::frameIndexesFromImageSheetByName(info, 3), (Numbers{}));

    EXPECT_EQ(util::numberedImageNames("walk_%02d", 1, 3), (Names{"walk_01", "walk_02", "walk_03"}));
    // The last number is a limit that need not be hit: after 5 comes 7, which is past 6. The
    // step's sign gives the direction, so counting from 3 to 1 by the default step yields nothing.
    EXPECT_EQ(util::numberedImageNames("f%d.png", 1, 6, 2), (Names{"f1.png", "f3.png", "f5.png"}));
    EXPECT_EQ(util::numberedImageNames("f%d", 3, 1, -1), (Names{"f3", "f2", "f1"}));
    EXPECT_EQ(util::numberedImageNames("f%d", 3, 1), (Names{}));
    EXPECT_EQ(util::numberedImageNames("100%% f%i", 1, 1), (Names{"100% f1"}));
    EXPECT_EQ(util::frameIndexesFromImageSheetByFormat(info, "walk_%02d", 1, 4), (Numbers{3, 4, 5}));

    // A format must hold exactly one integer conversion; none, two or another kind is refused.
    for (const char* bad : {"walk_%s", "%d_%d", "walk", "walk_%f", "%n"}) {
        EXPECT_THROW(util::numberedImageNames(bad, 1, 2), mv::Error) << bad;
    }
    EXPECT_THROW(util::numberedImageNames("f%d", 1, 2, 0), mv::Error) << "a step of 0 never ends";
}

TEST_F(Images, ASpriteRemovesItselfAtItsPhaseAndCallsItsCallbackOnEveryEvent) {
    // Three frames in 300 ms give a "next" after about 100 ms and a "loop" after 300 ms. The 40
    // engine frames below last about 667 ms, long enough for both.
    auto walk = mv::record({{"name", "walk"}, {"start", 3}, {"count", 3}, {"time", 300}});
    struct Case {
        mv::Value phase;
        bool withCallback;
        const char* removedAt;
    } cases[] = {
        {mv::Value(), true, "loop"}, {"next", false, "next"}, {mv::Value(5), true, "loop"},  // not a text
    };
    for (const Case& c : cases) {
        auto sprite = util::newSprite(engine, sheet(), *walk);
        ASSERT_TRUE(sprite);
        std::vector<std::string> phases;
        const mv::Value callback = [&](mv::Args a) {
            phases.push_back(mv::arg(a, 0).table()->string("phase"));
        };
        util::addSelfRemoveToSprite(sprite, c.phase, c.withCallback ? callback : mv::Value());
        sprite->play();
        engine.runFrames(40);
        EXPECT_TRUE(sprite->removed()) << c.removedAt;
        if (c.withCallback) {
            ASSERT_FALSE(phases.empty());
            // The callback still receives the event that removes the sprite, and nothing after it.
            EXPECT_EQ(phases.back(), c.removedAt);
            EXPECT_EQ(phases.front(), "began");
        }
    }

    auto sprite = util::newSprite(engine, sheet(), *walk);
    std::vector<std::string> phases;
    util::addSelfRemoveToSprite(
        sprite, mv::Value([&](mv::Args a) { phases.push_back(mv::arg(a, 0).table()->string("phase")); }));
    sprite->play();
    // Ten frames are about 167 ms, past the first "next" but short of the "loop", so the default
    // phase is what removes the sprite later.
    engine.runFrames(10);
    EXPECT_FALSE(sprite->removed()) << "a function in the phase's place is the callback";
    EXPECT_FALSE(phases.empty());
    engine.runFrames(30);
    EXPECT_TRUE(sprite->removed());
}

}  // namespace

namespace {}  // namespace
