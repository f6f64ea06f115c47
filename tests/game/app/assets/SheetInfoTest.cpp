// The sprite-sheet description modules: names, numbers, sizes and the two accessors.

#include "game/app/assets/SheetInfo.h"

#include "platform/app/Engine.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>

namespace {

// Reports a module that isn't a table and then hands back an empty one. A fatal ASSERT can't be
// used here, because it returns without a value.
mv::TablePtr load(platform::Engine& engine, const std::string& module) {
    const mv::Value v = engine.require(module);
    EXPECT_TRUE(v.isTable()) << module;
    return v.tableOr(mv::table());
}

// getFrameIndex called the way a method is (with the record first), and the sheet's frame of a name.
mv::Value frameIndex(const mv::TablePtr& info, const std::string& name) {
    return info->get("getFrameIndex")(info, name);
}
// Reaches the frame through the getSheet accessor. An unknown name gives a null pointer, so
// callers assert the result before they read from it.
mv::TablePtr frameOf(const mv::TablePtr& info, const std::string& name) {
    const mv::Value i = frameIndex(info, name);
    const mv::TablePtr sheet = info->get("getSheet")(info).table();
    return i.isNumber() ? sheet->table("frames")->table(i) : nullptr;
}

// What one sheet must report: its module path, its content size and the number of its frames.
struct SheetCase {
    const char* module;
    int width, height;
    std::size_t frames;
};

const SheetCase kSheets[] = {
    {"assets.ContentSettings.ContentSettings-sheet", 156, 230, 17},
    {"assets.ContentShop.ContentShop-sheet", 252, 156, 26},
    {"assets.ContentTutorial.ContentTutorial-sheet", 1000, 220, 3},
    {"assets.General.General-sheet", 346, 144, 1},
    {"assets.General.Icons-sheet", 510, 266, 50},
    {"assets.PopupDailyReward.PopupDailyReward-sheet", 256, 238, 21},
    {"assets.PopupMissingCredit.PopupMissingCredit-sheet", 250, 114, 14},
    {"assets.ScreenHome.ScreenHome-sheet", 510, 74, 15},
    {"assets.ScreenPreGame.ScreenPreGame-sheet", 346, 256, 35},
    {"assets.ScreenSelectItem.ScreenSelectItem-sheet", 238, 250, 20},
    // The 29 frames of the results and the level-up overlay, then the star module's two.
    {"assets.ContentGameOverLevelWin.ContentGameOverLevelWin-sheet", 470, 256, 31},
    {"mvlibrary.MVAssets.MVContentFeedback.MVContentFeedback-sheet", 388, 180, 7},
};

// Walks each sheet's name index and checks it in two ways: the accessor must return what the index
// holds, and the numbers must cover the frames from 1 to the last without a gap.
TEST(SheetInfo, EverySheetHasItsSizeAndFrameCountAndAOneToOneIndex) {
    platform::Engine engine;
    for (const SheetCase& c : kSheets) {
        SCOPED_TRACE(c.module);
        const mv::TablePtr info = load(engine, c.module);
        const mv::TablePtr sheet = info->get("getSheet")(info).table();
        EXPECT_EQ(sheet->number("sheetContentWidth"), c.width);
        EXPECT_EQ(sheet->number("sheetContentHeight"), c.height);
        EXPECT_EQ(sheet->table("frames")->length(), c.frames);
        // A set drops repeated numbers, so its size counts the distinct ones. The element type is
        // double because number() yields that.
        std::set<double> numbers;
        info->table("frameIndex")->forEach([&](const mv::Value& name, const mv::Value& n) {
            EXPECT_EQ(frameIndex(info, name.string()), n);
            numbers.insert(n.number());
        });
        // Fatal, since the next two lines dereference the ends of the set. Size 3 with least 1 and
        // greatest 3, as for the tutorial sheet, leaves just 1, 2 and 3 for whole numbers.
        ASSERT_EQ(numbers.size(), c.frames);  // every number once: names and frames pair up
        EXPECT_EQ(*numbers.begin(), 1);
        EXPECT_EQ(*numbers.rbegin(), static_cast<double>(c.frames));
    }
}

TEST(SheetInfo, FrameNumbersByName) {
    struct Case {
        const char* module;
        const char* name;
        int expected;  // 0: the sheet does not hold the name
    };
    // A number has meaning only within its sheet: "padlock" is 17 on one and 31 on another. Names
    // are matched as text, so "01" is found and "1" is not, although both read as the same number.
    const Case cases[] = {
        {"assets.ScreenSelectItem.ScreenSelectItem-sheet", "padlock", 17},
        {"assets.ScreenPreGame.ScreenPreGame-sheet", "padlock", 31},
        {"assets.ContentShop.ContentShop-sheet", "box_border_top", 4},
        {"assets.ContentShop.ContentShop-sheet", "slot_shop", 26},
        {"assets.ContentTutorial.ContentTutorial-sheet", "01", 1},
        {"assets.ContentTutorial.ContentTutorial-sheet", "03", 3},
        {"assets.ContentTutorial.ContentTutorial-sheet", "1", 0},
        {"assets.ScreenHome.ScreenHome-sheet", "game_title_z", 9},
        {"assets.ScreenHome.ScreenHome-sheet", "game_title_u", 13},
        {"assets.General.Icons-sheet", "monitor", 50},
        {"assets.General.Icons-sheet", "icon_orbitoid1", 41},
        {"assets.ContentSettings.ContentSettings-sheet", "padlock", 0},
        {"assets.ContentSettings.ContentSettings-sheet", "", 0},
    };
    platform::Engine engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.module) + " " + c.name);
        const mv::Value n = frameIndex(load(engine, c.module), c.name);
        // 0 can serve as the mark for a missing name because frame numbers start at 1; the
        // accessor itself answers nil, not 0.
        if (c.expected == 0)
            EXPECT_TRUE(n.isNil());
        else
            EXPECT_EQ(n, mv::Value(c.expected));
    }
}

// The accessors may be called like methods, with the record first, or as plain functions. Both
// forms must give the same answer, and getSheet must hand out the stored sheet rather than build a
// new one.
TEST(SheetInfo, AccessorsWorkWithAndWithoutTheRecordAndShareOneSheet) {
    platform::Engine engine;
    const mv::TablePtr info = load(engine, "assets.ContentShop.ContentShop-sheet");
    EXPECT_EQ(info->get("getFrameIndex")("bt_buy_pressed"), mv::Value(10));
    EXPECT_EQ(info->get("getFrameIndex")(info, "bt_buy_pressed"), mv::Value(10));
    // With the record alone there is no name to look up, and the result is nil rather than an
    // error.
    EXPECT_TRUE(info->get("getFrameIndex")(info).isNil());
    const mv::Value a = info->get("getSheet")(info), b = info->get("getSheet")();
    EXPECT_EQ(a, b);  // the same record
    EXPECT_EQ(a, info->get("sheet"));
    EXPECT_EQ(engine.require("assets.ContentShop.ContentShop-sheet"), mv::Value(info));  // loaded once
}

// A trimmed frame is packed without its empty border, and the source fields say where it sits in
// the full picture. For "notification_02", 12 by 12 at offset 2, 2 in 16 by 16 leaves 2 units on
// each side.
TEST(SheetInfo, TrimmedFramesCarryTheirUntrimmedRectangle) {
    struct Case {
        const char* module;
        const char* name;
        int width, height;
        int sourceX, sourceY, sourceWidth, sourceHeight;  // sourceWidth 0: not trimmed
    };
    // Trimming belongs to the sheet, not to the name: "bt_green_notpressed" has a source rectangle
    // on the pre-game sheet and none on the missing-credit sheet. That rectangle can also be a
    // unit smaller than the frame, as 75 by 29 is against 76 by 30.
    const Case cases[] = {
        {"assets.ScreenPreGame.ScreenPreGame-sheet", "notification_02", 12, 12, 2, 2, 16, 16},
        {"assets.ScreenPreGame.ScreenPreGame-sheet", "bt_green_notpressed", 76, 30, 0, 0, 75, 29},
        {"assets.ScreenPreGame.ScreenPreGame-sheet", "levelbar_fill", 4, 10, 0, 2, 4, 15},
        {"assets.PopupMissingCredit.PopupMissingCredit-sheet", "bt_green_notpressed", 76, 30, 0, 0, 0, 0},
        {"assets.General.General-sheet", "cloud", 346, 144, 0, 0, 345, 143},
        {"assets.ContentGameOverLevelWin.ContentGameOverLevelWin-sheet", "bt_noads_notpressed", 72, 30, 0, 0,
         88, 30},
        {"assets.ScreenHome.ScreenHome-sheet", "game_title_u", 36, 42, 0, 0, 0, 0},
        {"assets.ScreenHome.ScreenHome-sheet", "game_title_r", 32, 42, 0, 0, 0, 0},
    };
    platform::Engine engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.module) + " " + c.name);
        const mv::TablePtr f = frameOf(load(engine, c.module), c.name);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->number("width"), c.width);
        EXPECT_EQ(f->number("height"), c.height);
        // For an untrimmed frame the four keys must be absent; zeros in their place would fail.
        if (c.sourceWidth == 0) {
            for (const char* k : {"sourceX", "sourceY", "sourceWidth", "sourceHeight"})
                EXPECT_FALSE(f->has(k)) << k;
        } else {
            // The default of -1 tells a missing offset from a real one, since 0 is a valid offset
            // and is expected in several cases.
            EXPECT_EQ(f->number("sourceX", -1), c.sourceX);
            EXPECT_EQ(f->number("sourceY", -1), c.sourceY);
            EXPECT_EQ(f->number("sourceWidth"), c.sourceWidth);
            EXPECT_EQ(f->number("sourceHeight"), c.sourceHeight);
        }
    }
}

// Compares a frame with x, y, width and height, followed for a trimmed frame by the source offset
// and size; v must therefore hold 4 or 8 numbers. The ASSERT leaves only this helper, so a calling
// loop goes on to its next row.
void expectFrame(const mv::TablePtr& f, const std::vector<int>& v) {
    ASSERT_TRUE(f);
    EXPECT_EQ(f->number("x", -1), v[0]);
    EXPECT_EQ(f->number("y", -1), v[1]);
    EXPECT_EQ(f->number("width"), v[2]);
    EXPECT_EQ(f->number("height"), v[3]);
    if (v.size() == 8) {
        EXPECT_EQ(f->number("sourceX", -1), v[4]);
        EXPECT_EQ(f->number("sourceY", -1), v[5]);
        EXPECT_EQ(f->number("sourceWidth"), v[6]);
        EXPECT_EQ(f->number("sourceHeight"), v[7]);
    } else {
        // A row of four numbers claims that the frame is untrimmed, and the absence of the source
        // width is what is checked for it.
        EXPECT_FALSE(f->has("sourceWidth"));
    }
}

TEST(SheetInfo, ThePreGameSheetHasItsTwoFixedRows) {
    platform::Engine engine;
    const mv::TablePtr frames =
        load(engine, "assets.ScreenPreGame.ScreenPreGame-sheet")->table("sheet")->table("frames");
    // Taken by number instead of by name, which pins both the place in the list and the content.
    // Frame 28 is 10 high at offset 2 in a source 15 high, so 2 units are cut above and 3 below.
    expectFrame(frames->table(30), {334, 0, 12, 12, 2, 2, 16, 16});
    expectFrame(frames->table(28), {342, 14, 4, 10, 0, 2, 4, 15});
}

TEST(SheetInfo, TheResultsSheetIsPackedAsGiven) {
    // The order of the rows matters: a row's position is also its expected frame number, so
    // "bg_glow" is 1 and "title" is 29. The sheet has 31 frames; the two of the star module have
    // no row here.
    const std::vector<std::pair<const char*, std::vector<int>>> rows = {
        {"bg_glow", {0, 0, 230, 156, 0, 0, 229, 156}},
        {"box_border_bottom", {294, 200, 40, 40}},
        {"box_border_left", {252, 208, 40, 40}},
        {"box_border_right", {344, 196, 40, 40}},
        {"box_border_top", {344, 154, 40, 40}},
        {"box_corner_botleft", {302, 158, 40, 40}},
        {"box_corner_botright", {312, 112, 40, 40}},
        {"box_corner_topleft", {260, 158, 40, 40}},
        {"box_corner_topright", {210, 208, 40, 40}},
        {"bt_getmorecoins_notpressed", {306, 94, 78, 16, 0, 0, 77, 15}},
        {"bt_getmorecoins_pressed", {232, 140, 78, 16, 0, 0, 77, 15}},
        {"bt_getmoregems_notpressed", {310, 76, 56, 16, 0, 0, 56, 15}},
        {"bt_getmoregems_pressed", {310, 58, 56, 16, 0, 0, 56, 15}},
        {"bt_noads_notpressed", {232, 90, 72, 30, 0, 0, 88, 30}},
        {"bt_noads_pressed", {0, 226, 88, 30}},
        {"bt_style01_notpressed", {232, 58, 76, 30, 0, 0, 75, 29}},
        {"bt_style01_pressed", {90, 226, 76, 30, 0, 0, 75, 29}},
        {"coin", {294, 242, 14, 14, 0, 0, 13, 13}},
        {"header", {232, 122, 78, 16, 0, 0, 78, 15}},
        {"icon_coinpack1", {336, 238, 24, 18, 0, 0, 23, 18}},
        {"icon_gempack1", {386, 230, 26, 20}},
        {"levelbar_bg", {0, 208, 158, 16, 0, 0, 158, 15}},
        {"levelbar_fill", {160, 208, 4, 10, 0, 2, 4, 15}},
        {"levelbar_frame", {232, 0, 152, 56, 0, 0, 152, 55}},
        {"padlock_open", {310, 242, 10, 14}},
        {"reward_slot_on", {168, 208, 40, 48, 0, 0, 39, 48}},
        {"star", {354, 112, 30, 30, 0, 0, 29, 30}},
        {"sunray", {386, 0, 84, 228, 0, 0, 83, 227}},
        {"title", {0, 158, 258, 48, 0, 0, 257, 47}},
    };
    platform::Engine engine;
    const mv::TablePtr info = load(engine, "assets.ContentGameOverLevelWin.ContentGameOverLevelWin-sheet");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].first);
        // Rows count from 0 and frames from 1.
        EXPECT_EQ(frameIndex(info, rows[i].first), mv::Value(i + 1));
        expectFrame(frameOf(info, rows[i].first), rows[i].second);
    }
}

TEST(SheetInfo, TheFeedbackSheetIsPackedAsGiven) {
    // All seven frames of this sheet, none of them trimmed. They lie 4 units apart: the yellow
    // pressed button starts at y 4 and is 38 high, so the next one starts at 46, then 88 and 130.
    const std::vector<std::pair<const char*, std::vector<int>>> rows = {
        {"box_rating", {4, 4, 252, 172}},
        {"bt_rategray_notpressed", {260, 130, 86, 38}},
        {"bt_rategray_pressed", {260, 88, 86, 38}},
        {"bt_rateyellow_notpressed", {260, 46, 86, 38}},
        {"bt_rateyellow_pressed", {260, 4, 86, 38}},
        {"ratingstar_off", {350, 40, 34, 32}},
        {"ratingstar_on", {350, 4, 34, 32}},
    };
    platform::Engine engine;
    const mv::TablePtr info = load(engine, "mvlibrary.MVAssets.MVContentFeedback.MVContentFeedback-sheet");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].first);
        EXPECT_EQ(frameIndex(info, rows[i].first), mv::Value(i + 1));
        expectFrame(frameOf(info, rows[i].first), rows[i].second);
    }
}

// Requires that the names are present and says nothing about others, so the sheet may hold more
// frames than these.
TEST(SheetInfo, TheGameSheetHoldsEveryFrameTheRunNames) {
    std::vector<std::string> names = {"box_border_bottom",
                                      "box_border_left",
                                      "box_border_right",
                                      "box_border_top",
                                      "box_corner_botleft",
                                      "box_corner_botright",
                                      "box_corner_topleft",
                                      "box_corner_topright",
                                      "bt_green_notpressed",
                                      "bt_green_pressed",
                                      "bt_red_notpressed",
                                      "bt_red_pressed",
                                      "gem",
                                      "bt_pause_notpressed",
                                      "bt_pause_pressed",
                                      "hpbar_bg",
                                      "hpbar_fill",
                                      "holder_score",
                                      "holder_coins",
                                      "label_repair",
                                      "label_magnet",
                                      "label_2x",
                                      "hit1",
                                      "hit2",
                                      "gem_pickup",
                                      "repair",
                                      "magnet",
                                      "2x",
                                      "effect_2x",
                                      "effect_magnet",
                                      "obstacle_bottom",
                                      "obstacle_middle",
                                      "obstacle_top"};
    // The numbered names are built from a fixed "0" and one digit, which fits counts up to 9. The
    // explosion frames have no underscore before the number, unlike the pickups and coins.
    for (int i = 1; i <= 4; ++i)
        names.push_back("pickup_0" + std::to_string(i));
    for (int i = 1; i <= 5; ++i)
        names.push_back("coin_pickup_0" + std::to_string(i));
    for (int i = 1; i <= 5; ++i)
        names.push_back("coin_0" + std::to_string(i));
    for (int i = 1; i <= 6; ++i)
        names.push_back("explosion0" + std::to_string(i));
    platform::Engine engine;
    const mv::TablePtr info = load(engine, "assets.ScreenGame.ScreenGame-sheet");
    for (const std::string& n : names)
        EXPECT_TRUE(frameIndex(info, n).isNumber()) << n;
    // The magnet halo is scaled by radius / 70, so its picture is 70 units across.
    EXPECT_EQ(frameOf(info, "effect_magnet")->number("width"), 70);
}

}  // namespace
