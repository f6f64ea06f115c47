/*
 * Makes images, tiled images, backgrounds, gradients and sprites from style records and checks
 * their size, placement, tint and error messages. SetUp draws a small sheet and a plain image on
 * disk and registers a Lua-style sheet info module, so refs by name go through the same lookup of
 * module, frame index and sheet as real ones. The helpers then supply such refs and default the
 * tile image. Tiled results are checked at two levels: positions of tiles before the whole is
 * resized, and the content size after it.
 */
#include "mvlibrary/ui/StyleRig.h"
#include "platform/DisplayFixtures.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Fills.h"

#include <string>
#include <vector>

namespace {

// The test sheet, 96 × 32 pixels:
//   1 "tile"  red 30 × 20 at (0, 0)
//   2 "gem"   green, packed 30 × 20 at (30, 0), trimmed: at (5, 10) inside an untrimmed 40 × 40
//   3 "coin"  blue 10 × 10 at (60, 0)
class StyleImages : public StyleRig {
protected:
    // Runs before each test, so the sheet file and the info module exist by the time a ref names
    // them.
    void SetUp() override {
        fixtures::writePng(resources / "sheet.png", 96, 32, [](int x, int y) -> std::uint32_t {
            // The rows below 20 are ruled out first, so the column tests after it need not repeat
            // the height of the tile and the gem.
            if (y >= 20) return fixtures::kClear;
            if (x < 30) return fixtures::kRed;
            if (x < 60) return fixtures::kGreen;
            if (x < 70 && y < 10) return fixtures::kBlue;
            return fixtures::kClear;
        });
        fixtures::writePng(resources / "plain.png", 8, 8, [](int, int) { return fixtures::kBlue; });
        // Only the packed 30 by 20 area is in the sheet. The source fields tell where it lies in
        // the 40 by 40 picture it was cut from.
        auto gem = fixtures::frame(30, 0, 30, 20);
        gem->set("sourceX", 5);
        gem->set("sourceY", 10);
        gem->set("sourceWidth", 40);
        gem->set("sourceHeight", 40);
        auto sheet = mv::record(
            {{"frames", mv::list({fixtures::frame(0, 0, 30, 20), gem, fixtures::frame(60, 0, 10, 10)})},
             {"sheetContentWidth", 96},
             {"sheetContentHeight", 32}});
        auto index = mv::record({{"tile", 1}, {"gem", 2}, {"coin", 3}});
        // The info module mimics a table with two functions. getFrameIndex turns a name into its
        // frame number, and a name that is not in the index gives an empty value, which is how the
        // tests reach the missing image error.
        auto info =
            mv::record({{"getSheet", [sheet](mv::Args) { return sheet; }},
                        {"getFrameIndex", [index](mv::Args a) { return index->get(mv::arg(a, 0)); }}});
        engine.modules().define("assets.Test.Test-sheet",
                                [info](platform::Engine&) { return mv::Value(info); });
    }
    // The name is a Value rather than a string so that a test can also pass a number.
    mv::TablePtr ref(const mv::Value& name) {
        return mv::record(
            {{"name", name}, {"imageSheet", "sheet.png"}, {"sheetInfo", "assets.Test.Test-sheet"}});
    }
    std::shared_ptr<mvlibrary::TiledImage>
    tiles(std::initializer_list<std::pair<mv::Value, mv::Value>> fields) {
        return tiles(mv::record(fields));
    }
    // The default image is written into the caller's record, but only where the key is missing, so
    // a test can pass an empty image record and have it reach newTiledImage.
    std::shared_ptr<mvlibrary::TiledImage> tiles(const mv::TablePtr& options) {
        if (!options->has("image")) options->set("image", ref("tile"));
        return style->newTiledImage(options);
    }
    // These are positions inside the tiled image, in the order of its images list, so resizing the
    // whole does not change them.
    static std::vector<double> xs(const mvlibrary::TiledImage& t) {
        std::vector<double> out;
        for (const auto& i : t.images)
            out.push_back(i->x);
        return out;
    }
};

// The sizes in a ref affect what getImageSize reports, not the image made from a frame. Without
// them getImageSize falls back on the frame's untrimmed size, 40 by 40 for the gem, and without a
// sheet as well there is no size to give. The count of five is the three fields from the helper
// plus width and height.
TEST_F(StyleImages, ASheetFrameIsMadeAtItsOwnSizeWhateverSizeTheRefGives) {
    auto sized = ref("tile");
    sized->set("width", 99);
    sized->set("height", 77);
    auto image = style->newImage(sized);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 30);
    EXPECT_EQ(image->height(), 20);
    EXPECT_EQ(style->getImageSize(sized), std::make_pair(99.0, 77.0));
    EXPECT_EQ(style->getImageSize(ref("gem")), std::make_pair(40.0, 40.0));
    EXPECT_EQ(style->getImageSize(mv::record({{"name", "gem"}})), std::nullopt);
    EXPECT_EQ(sized->count(), 5u) << "the ref is not written";
}

TEST_F(StyleImages, ATrimmedFrameReportsItsUntrimmedSizeUnlessAskedToKeepTheTrimmedOne) {
    auto gem = style->newImage(ref("gem"));
    EXPECT_EQ(gem->width(), 40);
    EXPECT_EQ(gem->height(), 40);
    auto packed = ref("gem");
    packed->set("keepTrimmedSize", true);
    EXPECT_EQ(style->newImage(packed)->width(), 30);
}

// Tint and rotation are applied to images made from a ref. An object returned by a builder keeps
// the rotation of 12 it was given there, and a value that is neither a ref nor a builder gives
// null.
TEST_F(StyleImages, TintAndRotationComeFromTheRefAndABuildersResultIsUntouched) {
    auto tinted = ref("coin");
    tinted->set("color", mv::list({1, 0, 0, 1}));
    tinted->set("rotation", 90);
    auto image = style->newImage(tinted);
    EXPECT_EQ(image->fillColor, (platform::Color{1, 0, 0, 1}));
    EXPECT_EQ(image->rotation, 90);
    EXPECT_EQ(style->newImage(ref("coin"))->rotation, 0);

    platform::Engine* e = &engine;
    const mv::Value builder([e](mv::Args) {
        auto r = e->display().newRect(0, 0, 5, 5);
        r->rotation = 12;
        return r;
    });
    auto built = style->newImage(builder);
    ASSERT_TRUE(built);
    EXPECT_EQ(built->rotation, 12);
    EXPECT_EQ(style->newImage(mv::Value(3)), nullptr);
}

// Two kinds of failure are kept apart. A missing height prints one warning and returns null, so
// the caller can go on, while a missing file or an unknown frame stops with an error.
TEST_F(StyleImages, AFileImageNeedsBothSizesAndAnythingElseWarnsAndGivesNothing) {
    auto file = style->newImage(mv::record({{"name", "plain.png"}, {"width", 16}, {"height", 12}}));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->width(), 16);
    EXPECT_EQ(style->newImage(mv::record({{"name", "plain.png"}, {"width", 16}})), nullptr);
    EXPECT_EQ(printedCount("WARNING : MVStyle : newImage - could not create image \"plain.png\""), 1u);
    EXPECT_EQ(failure([&] {
                  style->newImage(mv::record({{"name", "gone.png"}, {"width", 1}, {"height", 1}}));
              }),
              "ERROR : MVStyle : newImage - cant find image gone.png");
    EXPECT_EQ(failure([&] { style->newImage(ref("nope")); }),
              "ERROR : MVStyle : newImage - cant find image nope");
    EXPECT_EQ(failure([&] { style->newImage(ref(9)); }), "ERROR : MVStyle : newImage - cant find image 9");
}

TEST_F(StyleImages, TheSameSheetPathReusesTheSheetAndASheetObjectIsTakenAsItIs) {
    // Both images are held until the comparison, because a sheet lives only as long as something
    // uses it.
    auto a = std::dynamic_pointer_cast<platform::SheetImage>(style->newImage(ref("tile")));
    auto b = std::dynamic_pointer_cast<platform::SheetImage>(style->newImage(ref("coin")));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->sheet(), b->sheet());
    auto byObject = ref("coin");
    // The wrapper lets an open sheet travel inside a record in place of its path.
    byObject->set("imageSheet", std::make_shared<mvlibrary::style::ImageSheetValue>(a->sheet()));
    auto c = std::dynamic_pointer_cast<platform::SheetImage>(style->newImage(byObject));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->sheet(), a->sheet());
}

// Tiles are added until they cover the width, then the line is resized to it unless constrainScale
// is set. For a width of 100, tiles of 30 start at 0, 30, 60 and 90 and reach 120, which is either
// squeezed to 100 or left alone.
TEST_F(StyleImages, TileLinesCoverTheirLengthAndAreResizedToItUnlessConstrained) {
    struct Case {
        double width, tiles;
        bool constrain;
        std::vector<double> xs;
        double shownWidth;
    } cases[] = {
        {100, 0, false, {0, 30, 60, 90}, 100},
        {100, 0, true, {0, 30, 60, 90}, 120},
        {0, 3, false, {0, 30, 60}, 0},  // three tiles squeezed into a width of 0
        {30, 2, true, {0, 30}, 60},
    };
    // In the last case the tile count wins over the width: 30 would be covered by one tile, but
    // two are made and the line is 60 long.
    for (const Case& c : cases) {
        auto t = tiles({{"width", c.width}, {"horizontalTiles", c.tiles}, {"constrainScale", c.constrain}});
        EXPECT_EQ(xs(*t), c.xs) << c.width << " " << c.tiles;
        EXPECT_NEAR(t->contentWidth(), c.shownWidth, 1e-9) << c.width << " " << c.tiles;
    }
    auto trimmed = tiles({{"image", ref("gem")}, {"horizontalTiles", 3}, {"constrainScale", true}});
    EXPECT_EQ(xs(*trimmed), (std::vector<double>{0, 40, 80}))
        << "trimmed frames advance by their untrimmed width";
    // A negative offset shortens the step to 30 - 10 = 20, so tiles start at 0, 20 and 40, and the
    // next start of 60 is past the width of 50.
    auto overlapping = tiles({{"width", 50}, {"tileOffsetX", -10}, {"constrainScale", true}});
    EXPECT_EQ(xs(*overlapping), (std::vector<double>{0, 20, 40}));
}

// Within a line, alternate tiles are flipped by a negative xScale. In a block the line group is
// flipped as a whole, so the tiles in it need no yScale of their own.
TEST_F(StyleImages, MirroringTurnsEverySecondTileAndEverySecondLine) {
    auto line = tiles({{"horizontalTiles", 4}, {"mirrorHorizontally", true}, {"constrainScale", true}});
    std::vector<double> scales;
    for (const auto& i : line->images)
        scales.push_back(i->xScale);
    EXPECT_EQ(scales, (std::vector<double>{1, -1, 1, -1}));

    // Tiles of 30 by 20 fill the 60 by 60 block with two per line and three lines, six images in
    // all.
    auto block = tiles({{"width", 60}, {"height", 60}, {"mirrorVertically", true}});
    // The lines sit in one inner group, and the block holds that group as its single child.
    ASSERT_EQ(block->numChildren(), 1u);
    auto lines = std::dynamic_pointer_cast<platform::Group>(block->child(0));
    ASSERT_EQ(lines->numChildren(), 3u);  // 20 high each: 0, 20, 40
    EXPECT_GT(lines->child(0)->yScale, 0);
    EXPECT_LT(lines->child(1)->yScale, 0);
    EXPECT_GT(lines->child(2)->yScale, 0);
    EXPECT_EQ(block->images.size(), 6u);
    EXPECT_NEAR(block->contentWidth(), 60, 1e-9);
    EXPECT_NEAR(block->contentHeight(), 60, 1e-9);
    EXPECT_NEAR(block->contentBounds().xMin, -30, 1e-9) << "centred on its origin";
}

TEST_F(StyleImages, OffsetsThatCancelTheTileStopInsteadOfLoopingAndBadTilesNameTheirFailure) {
    // An offset that exactly cancels the tile leaves a step of 0, for example 30 - 30, and the
    // line would never reach its length. The message says negative, but zero is refused as well.
    // Where the tile itself cannot be made, the message names the line being built and then gives
    // the reason on the next line.
    struct Case {
        mv::TablePtr fields;
        std::string message;
    } cases[] = {
        {mv::record({{"width", 100}, {"tileOffsetX", -30}}),
         "ERROR: Style : addNewHorizontalLine - tileOffsetX + tile width is negative"},
        {mv::record({{"height", 100}, {"tileOffsetY", -20}}),
         "ERROR: Style : addNewVerticalLine - tileOffsetY + tile height is negative"},
        {mv::record({{"width", 30}, {"height", 100}, {"tileOffsetY", -20}}),
         "ERROR: Style : addNewBlock - tileOffsetY + line height is negative"},
        {mv::record({{"width", 10}, {"image", mv::table()}}),
         "ERROR : Style : addNewHorizontalLine - invalid tile image\nno image"},
        {mv::record({{"height", 10},
                     {"image", mv::record({{"name", "nope"},
                                           {"imageSheet", "sheet.png"},
                                           {"sheetInfo", "assets.Test.Test-sheet"}})}}),
         "ERROR : Style : addNewVerticalLine - invalid tile image\nERROR : MVStyle : newImage - cant find "
         "image nope"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failure([&] { tiles(c.fields); }), c.message);
    }
    // Null options are accepted and give a tiled image with no tiles.
    auto empty = style->newTiledImage(nullptr);
    EXPECT_TRUE(empty->images.empty());
}

TEST_F(StyleImages, TiledImagesTintEveryTile) {
    auto t = tiles({{"horizontalTiles", 2}});
    t->setFillColor(0, 1, 0, 1);
    for (const auto& i : t->images)
        EXPECT_EQ(i->fillColor, (platform::Color{0, 1, 0, 1}));
}

// An image is preferred to a colour when a style has both. A colour alone needs a size, so without
// one the result is null. A style may be given as a record or as a name looked up in the config's
// background table.
TEST_F(StyleImages, BackgroundsTakeTheirFormInOrder) {
    auto both =
        mv::record({{"image", ref("coin")}, {"constrainScale", true}, {"color", mv::list({1, 0, 0})}});
    auto colourOnly = mv::record({{"color", mv::list({0, 0, 0, 0.75})}});
    auto tiled = mv::record({{"tiled", true}, {"image", ref("tile")}, {"width", 10}, {"height", 10}});
    // Registering the record under a name lets the calls below refer to it as a string.
    config->table("background")->set("faded", colourOnly);

    auto image = style->newBackground(mv::record({{"style", both}}));
    ASSERT_TRUE(std::dynamic_pointer_cast<platform::SheetImage>(image));
    EXPECT_EQ(style->newBackground(mv::record({{"style", "faded"}})), nullptr);
    auto rect = std::dynamic_pointer_cast<platform::Rect>(
        style->newBackground(mv::record({{"style", "faded"}, {"width", 480}, {"height", 320}})));
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->width(), 480);
    EXPECT_EQ(rect->fillColor, (platform::Color{0, 0, 0, 0.75f}));
    // The rectangle is centred on its origin, so 480 wide starts at -240.
    EXPECT_NEAR(rect->contentBounds().xMin, -240, 1e-9);
    // The width of 90 from the call replaces the style's 10 and gives three tiles of 30, while the
    // height of 10 still comes from the style and needs one line.
    auto strip = std::dynamic_pointer_cast<mvlibrary::TiledImage>(
        style->newBackground(mv::record({{"style", tiled}, {"width", 90}})));
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->images.size(), 3u * 1u);  // the call's width, the style's height
    EXPECT_EQ(tiled->number("width"), 10) << "the style is not written";
}

// Unlike newImage, newBackgroundImage refuses a sheet path. The test therefore opens the sheet
// through an ordinary image first and puts the sheet object into the same ref.
TEST_F(StyleImages, ABackgroundImageNeedsASheetObjectAndCoversTheScreen) {
    auto path = ref("tile");
    EXPECT_NE(failure([&] { style->newBackgroundImage(path); }).find("is not an image sheet"),
              std::string::npos);
    auto first = std::dynamic_pointer_cast<platform::SheetImage>(style->newImage(ref("tile")));
    path->set("imageSheet", std::make_shared<mvlibrary::style::ImageSheetValue>(first->sheet()));
    engine.globals().set("screenWidth", 480);  // what the screen metrics set at start-up
    engine.globals().set("screenHeight", 320);
    auto cover = style->newBackgroundImage(path);
    ASSERT_TRUE(cover);
    // 30 × 20 scaled evenly by 16 covers 480 × 320.
    EXPECT_NEAR(cover->contentWidth(), 480, 1e-9);
    EXPECT_NEAR(cover->contentHeight(), 320, 1e-9);
}

// Colours given with three components get an alpha of 1.
TEST_F(StyleImages, AGradientTakesItsColoursAndDirectionFromItsStyle) {
    auto g = mv::record({{"initialColor", mv::list({1, 0, 0})},
                         {"finalColor", mv::list({0, 0, 1})},
                         {"orientation", "right"}});
    auto rect = style->newGradient(mv::record({{"style", g}, {"width", 20}, {"height", 10}}));
    auto paint = std::dynamic_pointer_cast<platform::GradientPaint>(rect->paint);
    ASSERT_TRUE(paint);
    EXPECT_EQ(paint->from, (platform::Color{1, 0, 0, 1}));
    EXPECT_EQ(paint->to, (platform::Color{0, 0, 1, 1}));
    EXPECT_EQ(paint->direction, platform::GradientDirection::Right);
    EXPECT_NEAR(rect->contentBounds().xMin, -10, 1e-9);
    // The style is read again on each call, so changing the same record is enough to reach the
    // error.
    g->set("orientation", "sideways");
    EXPECT_EQ(failure([&] {
                  style->newGradient(mv::record({{"style", g}}));
              }),
              "ERROR : MVStyle : newGradient - unknown orientation \"sideways\"");
}

}  // namespace

namespace {

// The starting sequence shows frame 3, the coin, so a width of 70 takes seven tiles of 10. Calls
// on the group must then reach all seven sprites.
TEST_F(StyleImages, TiledSpritesPlayPauseAndChangeSequenceTogether) {
    auto first = std::dynamic_pointer_cast<platform::SheetImage>(style->newImage(ref("tile")));
    auto sequences = mv::list({mv::record({{"name", "spin"}, {"start", 1}, {"count", 2}, {"time", 100}}),
                               mv::record({{"name", "still"}, {"start", 3}, {"count", 1}})});
    auto sprites = style->newTiledSprite(
        mv::record({{"sequenceName", "still"},
                    {"sequenceData", sequences},
                    {"imageSheet", std::make_shared<mvlibrary::style::ImageSheetValue>(first->sheet())},
                    {"width", 70}}));
    ASSERT_EQ(sprites->images.size(), 7u);  // coins 10 wide
    EXPECT_NEAR(sprites->contentWidth(), 70, 1e-9);
    // ASSERT_TRUE returns from the enclosing function, which must return void. Here that is the
    // lambda, so a failed cast ends this pass over the tiles and not the test.
    auto each = [&](auto&& check) {
        for (const auto& tile : sprites->images) {
            auto sprite = std::dynamic_pointer_cast<platform::Sprite>(tile);
            ASSERT_TRUE(sprite);
            check(*sprite);
        }
    };
    each([](platform::Sprite& s) {
        EXPECT_EQ(s.sequenceName(), "still");
        EXPECT_FALSE(s.isPlaying());
    });
    sprites->setSequence("spin");
    sprites->play();
    each([](platform::Sprite& s) {
        EXPECT_EQ(s.sequenceName(), "spin");
        EXPECT_TRUE(s.isPlaying());
    });
    sprites->pause();
    each([](platform::Sprite& s) { EXPECT_FALSE(s.isPlaying()); });
}

// The cache must not own the sheets it hands out. Once the last image is gone the sheet is freed,
// and a later ref to the same path has to open it again rather than use the expired entry.
TEST_F(StyleImages, ASheetWhoseImagesAreAllGoneIsOpenedAgain) {
    // A weak pointer watches the sheet without keeping it alive, which a shared one would do.
    std::weak_ptr<platform::ImageSheet> opened;
    {
        auto image = std::dynamic_pointer_cast<platform::SheetImage>(style->newImage(ref("tile")));
        opened = image->sheet();
        // Removing the image from the display and leaving the block are both needed, since the
        // display and the local pointer can each hold it.
        image->removeSelf();
    }
    EXPECT_TRUE(opened.expired()) << "nothing keeps a sheet that no image uses";
    auto again = std::dynamic_pointer_cast<platform::SheetImage>(style->newImage(ref("coin")));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->width(), 10);
}

}  // namespace
