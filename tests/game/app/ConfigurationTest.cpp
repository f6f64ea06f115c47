/*
 * Checks the game's constants and the configuration modules that set up an engine. Most tests
 * start from a fresh engine, require a module by name, and then read back either the global tables
 * it set or the value it returned. Order matters in several of them: a global or a font name is
 * shown to be unknown first, and the module is loaded after that. The font tests go further and
 * render text, reading pixels back to compare the shapes of the glyphs.
 */
#include "game/app/Constants.h"
#include "game/app/MVConfig.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/ui/MVLifeBar.h"
#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Mask.h"
#include "platform/display/Renderer.h"
#include "platform/display/Text.h"

#include <bit>
#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

TEST(Constants, ModulePathsNameTheirFolderUnderScreensAndTheirModuleInIt) {
    struct Case {
        std::string_view path, module;
        const char* folder;
        const char* name;
    };
    for (const Case& c : {
             Case{game::homeScreenPath, game::homeScreenZekFile, "ScreenHome", "ScreenHome"},
             Case{game::homeScreenPath, game::homeContentZekFile, "ScreenHome", "ContentHome"},
             Case{game::preGameScreenPath, game::preGameContentZekFile, "ScreenPreGame", "ContentPreGame"},
             Case{game::selectItemScreenPath, game::selectItemContentZekFile, "ScreenSelectItem",
                  "ContentSelectItem"},
             Case{game::gameScreenPath, game::gameScreenZekFile, "ScreenGame", "ScreenGame"},
             Case{game::gameOverLevelWinContentPath, game::gameOverLevelWinContentZekFile,
                  "ContentGameOverLevelWin", "ContentGameOverLevelWin"},
             Case{game::trialsShopContentPath, game::trialsShopContentZekFile, "ContentShopTrials",
                  "ContentShopTrials"},
             Case{game::popupDailyRewardPath, game::popupDailyRewardZekFile, "PopupDailyReward",
                  "PopupDailyReward"},
         }) {
        // Each path must be the common prefix, the folder and a dot, and each module that path
        // plus its own name: "Screens." and "ScreenHome" give "Screens.ScreenHome.", then
        // "Screens.ScreenHome.ScreenHome".
        EXPECT_EQ(c.path, std::string(game::screensPath) + c.folder + ".");
        EXPECT_EQ(c.module, std::string(c.path) + c.name);
    }
    // The loop compares constants with one another and would still pass if the common prefix
    // changed. These literals pin the actual text.
    EXPECT_EQ(game::homeScreenZekFile, "Screens.ScreenHome.ScreenHome");
    EXPECT_EQ(game::popupMissingCreditResourcesPath, "assets.PopupMissingCredit.");
    EXPECT_EQ(game::gameScreenResourcesFolder, "assets/ScreenGame/");
    EXPECT_EQ(game::soundsResourcesFolder, std::string(game::resourcesFolder) + "Sounds/");
}

TEST(Constants, CollisionCategoriesAreSeparateBitsWithTheNoCollisionBitApart) {
    const std::uint16_t masks[] = {game::kMaskDespawner,   game::kMaskWall,   game::kMaskObstacle,
                                   game::kMaskHero,        game::kMaskEnemy,  game::kMaskHeroBullet,
                                   game::kMaskEnemyBullet, game::kMaskPickup, game::kMaskMagnet,
                                   game::kMaskNoCollision};
    // Collects the bits used so far. With 1, 2 and 4 seen it holds 7, and a second 4 would give 7
    // & 4 = 4 and fail. The count of set bits also rejects a mask of 0, which the overlap check
    // alone would let through.
    std::uint32_t all = 0;
    for (std::uint16_t m : masks) {
        EXPECT_EQ(std::popcount(m), 1) << m;
        EXPECT_EQ(all & m, 0u) << m;
        all |= m;
    }
    // 32768 is 1 << 15, the highest bit of a 16-bit mask.
    EXPECT_EQ(game::kMaskNoCollision, 32768);
}

// GoogleTest builds a new fixture for each test, so every one starts with its own engine and none
// sees globals set by another.
class Records : public ::testing::Test {
protected:
    mv::Value load(const std::string& name) { return mvlibrary::require(engine, name); }
    platform::Engine engine;
};

TEST_F(Records, TheLibraryRecordsAreSetAsGlobals) {
    load("MVConfig");
    const auto& g = engine.globals();
    const mv::TablePtr config = g.table("configMV");
    ASSERT_TRUE(config);
    // The second argument stands in for an absent key. It is the opposite of the expected value,
    // so a missing entry fails as well as a wrong one.
    EXPECT_FALSE(config->boolean("debug", true));
    EXPECT_EQ(config->string("libPath"), "mvlibrary.");
    EXPECT_EQ(config->string("libConfigPath"), "MVConfig.");
    EXPECT_TRUE(config->get("nookAppEAN").isNil());
    const std::string appstoreID = config->string("appstoreID");
    // Only the form is checked, nine characters that are all digits, so the identifier can change
    // without touching the test.
    EXPECT_EQ(appstoreID.size(), 9u);
    EXPECT_EQ(appstoreID.find_first_not_of("0123456789"), std::string::npos);

    const mv::TablePtr store = g.table("MVStore");
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->boolean("google"));
    EXPECT_FALSE(store->boolean("apple", true));
    EXPECT_FALSE(store->boolean("amazon", true));
}

TEST(ConstantsModule, SetsTheGeneralResourcesFolderInWhichALifeBarFindsItsDefaultMask) {
    // The life bar's mask is an image on disk, so this engine needs the resource folder that the
    // Records fixture leaves out.
    platform::Engine engine{platform::EngineOptions{.resourceDir = ZAVRU_RESOURCE_DIR}};
    // Shows that the global comes from the Constants module required next and is not there from
    // the start.
    EXPECT_TRUE(engine.globals().get("generalResourcesFolder").isNil());
    mvlibrary::require(engine, "Constants");
    mvlibrary::require(engine, "MVStyleConfig");
    EXPECT_EQ(engine.globals().get("generalResourcesFolder"), mv::Value("assets/General/"));
    auto fill =
        mv::Value([](mv::Args) -> mv::Value { return mv::Value(std::make_shared<platform::Rect>(100, 10)); });
    // The record names no mask, which makes the bar fall back on the default one in the general
    // resources folder. Both modules have to be required before this call.
    auto bar = mvlibrary::MVLifeBar::of(engine)->newBar(mv::record({{"fillImages", mv::list({fill})}}));
    ASSERT_NE(bar->fillGroup->mask, nullptr) << "assets/General/mask_life_bar.png";
    EXPECT_GT(bar->fillGroup->mask->width(), 0);
}

TEST_F(Records, TheControlsLibraryIsRedirectedToTheLibrarysCopy) {
    load("MVConfig");
    const mv::TablePtr redirections = engine.globals().table("MVRequireConfig");
    ASSERT_TRUE(redirections);
    EXPECT_EQ(redirections->count(), 1u);
    const std::string target = redirections->string(std::string(game::kControlsModule));
    // rfind with position 0 can match only at the start, so a result of 0 means that the target
    // begins with libPath.
    EXPECT_EQ(target.rfind(engine.globals().table("configMV")->string("libPath"), 0), 0u) << target;

    // A load of the engine's controls library by any path now lands on the library's copy.
    engine.modules().define(target, [](platform::Engine&) { return mv::Value("library copy"); });
    EXPECT_EQ(load(std::string(game::kControlsModule)), mv::Value("library copy"));
    EXPECT_EQ(load("anything." + std::string(game::kControlsModule)), mv::Value("library copy"));
}

TEST_F(Records, TheApplicationRecordDescribesTheContentArea) {
    load("config");
    const mv::TablePtr app = engine.globals().table("application");
    ASSERT_TRUE(app);
    const mv::TablePtr content = app->table("content");
    ASSERT_TRUE(content);
    EXPECT_EQ(content->number("width"), 320);
    EXPECT_EQ(content->number("height"), 480);
    EXPECT_EQ(content->string("scale"), "letterbox");
    EXPECT_EQ(content->number("fps"), 60);
    EXPECT_EQ(content->table("imageSuffix")->number("-ipadhd"), 4);
}

TEST_F(Records, TheDefaultStyleSheetHasEighteenSeparateEmptySlots) {
    load("MVStyleConfig");
    const mv::TablePtr sheet = engine.globals().table("configMVStyle");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->count(), 18u);
    // Holds the identity of each slot, not its content, since all the slots are empty and would
    // compare alike. A table used for two keys is inserted once, leaving fewer than 18.
    std::set<const void*> slots;
    sheet->forEach([&](const mv::Value& key, const mv::Value& slot) {
        // Inside the lambda a failed ASSERT returns from this call only, so the remaining slots
        // are still visited.
        ASSERT_TRUE(slot.isTable()) << key.toString();
        EXPECT_TRUE(slot.table()->empty()) << key.toString();
        slots.insert(slot.identity());
    });
    // Builders write their defaults into a slot: no two slots may be one record.
    EXPECT_EQ(slots.size(), 18u);
    EXPECT_TRUE(sheet->table("newHighScore"));
}

TEST_F(Records, TheDataVersionRecordIsTheModulesValue) {
    // This module is used through the value that require returns, not through a global.
    const mv::Value version = load("MVConfig.MVVersionConfig");
    ASSERT_TRUE(version.isTable());
    EXPECT_EQ(version.table()->number("version"), 1);
    ASSERT_TRUE(version.table()->table("fixtures"));
    EXPECT_EQ(version.table()->table("fixtures")->length(), 0u);
}

TEST_F(Records, EachEngineGetsItsOwnRecords) {
    platform::Engine other;
    load("MVStyleConfig");
    mvlibrary::require(other, "MVStyleConfig");
    // Writes into one engine's slot and then looks at the same slot in the other. A table shared
    // between engines, such as a static one, would show the text in both.
    engine.globals().table("configMVStyle")->table("text")->set("font", "written by a builder");
    EXPECT_TRUE(other.globals().table("configMVStyle")->table("text")->empty());
}

}  // namespace

TEST(ApplicationFonts, TheGamesFontNamesReachTheFontFiles) {
    platform::EngineOptions options;
    options.resourceDir = ZAVRU_RESOURCE_DIR;
    platform::Engine engine(options);
    // The name must not lead to the game's font yet, which proves that the config module loaded
    // next makes the connection.
    EXPECT_EQ(engine.fonts()->resolve("minecraftia").find("Galmuri7"), std::string::npos)
        << "before the configuration the name is unknown";
    engine.require("config");
    const std::string file = engine.fonts()->resolve("minecraftia");
    EXPECT_NE(file.find("Galmuri7Zero-Regular.ttf"), std::string::npos) << file;
    EXPECT_NE(engine.fonts()->get(file, 16), nullptr) << "the font file opens";
}

// The pixel font at the sizes the screens give it, shown at the window's 2 pixels per unit and inside
// the popups' 1.25 scale: shown at a multiple of its 8-pixel grid every pixel of a glyph is whole (no
// blended edges), and at every size the digits keep apart from the letters they resemble.
TEST(ApplicationFonts, ThePixelFontDrawsWholePixelsAndKeepsDigitsAndLettersApart) {
    platform::EngineOptions options;
    options.resourceDir = ZAVRU_RESOURCE_DIR;
    platform::Engine engine(options);
    engine.require("config");
    // The glyph's lit pixels, cut to their own bounding box; a grey pixel fails the test.
    const auto glyph = [&](const std::string& letter, double size, double scale) {
        auto group = engine.display().newGroup();
        group->xScale = group->yScale = scale;
        // Keeps the glyph and the margin read around it clear of the edges of the picture.
        group->x = 100;
        group->y = 100;
        platform::TextOptions o;
        o.text = letter;
        o.font = "minecraftia";
        o.fontSize = size;
        o.parent = group.get();
        engine.display().newText(o);
        // The pixels read below come from this frame, so it has to be drawn after the text is
        // added.
        engine.render();
        const platform::Bounds b = group->contentBounds();
        std::vector<std::string> rows;
        int grey = 0;
        // Bounds are in content units and the window shows 2 pixels a unit. With yMin 100 and yMax
        // 108 the rows read are 198 to 217, two spare pixels on each side to catch blended edges.
        for (int py = static_cast<int>(b.yMin * 2) - 2; py < static_cast<int>(b.yMax * 2) + 2; ++py) {
            std::string row;
            for (int px = static_cast<int>(b.xMin * 2) - 2; px < static_cast<int>(b.xMax * 2) + 2; ++px) {
                const unsigned g = (engine.renderer().pixel(px, py) >> 8) & 0xff;
                // A channel value strictly between 0 and 255 is a blended pixel. For the shape
                // itself, anything above 127 counts as lit.
                grey += g > 0 && g < 255;
                row += g > 127 ? '#' : ' ';
            }
            // Rows with nothing lit are dropped, which trims the margin above and below.
            if (row.find('#') != std::string::npos) rows.push_back(row);
        }
        // Takes the glyph off the display, or it would show through the next one drawn in the same
        // place.
        group->removeSelf();
        // Whole pixels are demanded only where the shown size is a multiple of 8: 16 gives 32 and
        // 40 at the two scales, and 28 gives 56 at scale 1. Others, such as 9 with 18 and 22.5,
        // may blend.
        if (std::fmod(size * scale * 2, 8) == 0) {
            EXPECT_EQ(grey, 0) << "'" << letter << "' at " << size << " shown at " << scale * 2
                               << " px a unit";
        }
        // npos is the largest value, so the first row always replaces it. Every kept row has a lit
        // pixel, so neither search fails. With no rows at all, both loops are skipped and the
        // result is empty.
        std::size_t first = std::string::npos, last = 0;
        for (const auto& r : rows) {
            first = std::min(first, r.find('#'));
            last = std::max(last, r.rfind('#'));
        }
        // Cuts all rows to the same columns, which keeps them aligned. Rows "  ## " and " #   "
        // give first 1 and last 3, and become " ##" and "#  ".
        for (auto& r : rows)
            r = r.substr(first, last - first + 1);
        return rows;
    };
    struct Pair {
        const char *digit, *letter;
    };
    for (const double size : {9.0, 11.0, 13.0, 16.0, 28.0})
        for (const double scale : {1.0, 1.25})
            for (const Pair p : {Pair{"5", "S"}, Pair{"0", "O"}, Pair{"1", "l"}}) {
                // Both shapes are cut to their lit box, so a different position on the screen
                // cannot make two equal glyphs look distinct.
                const auto digit = glyph(p.digit, size, scale), letter = glyph(p.letter, size, scale);
                EXPECT_FALSE(digit.empty());
                EXPECT_NE(digit, letter) << p.digit << " and " << p.letter << " look alike at " << size
                                         << " shown at " << scale * 2 << " px a unit";
            }
}
