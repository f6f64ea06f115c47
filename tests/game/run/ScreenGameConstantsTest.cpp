// The run's constants record, chronometer settings and style sheet.

#include "RunRig.h"
#include "mvlibrary/core/MVRequire.h"

#include <gtest/gtest.h>

namespace {

using namespace game::run;

// Loads the run's shipped settings through an engine and checks the values that other code reads
// by key. Both tests start from a fresh RunRig: the first calls screenGameConstants and inspects
// its record, the second loads two modules by name with require and follows their nested tables
// down to single values.
TEST(ScreenGameConstants, TheRecordHoldsTheSignalsEveryTunedKeyFlatAndTheChoppersX) {
    run_rig::RunRig rig;
    const mv::TablePtr c = screenGameConstants(rig.engine);
    EXPECT_EQ(c->table("kGameNotifications")->string("pause"), "kPauseGame");
    EXPECT_EQ(c->table("kGameNotifications")->string("exit"), "kExitGame");
    EXPECT_EQ(c->table("kGameObjectNotifications")->string("stop"), "kStopGameObjects");
    int keys = 0;
    // Only values that are themselves numbers count. The signal tables are skipped and not
    // searched, so adding or removing one flat number changes the total.
    c->forEach([&](const mv::Value& key, const mv::Value& value) {
        if (value.isNumber()) ++keys;
    });
    EXPECT_EQ(keys, 29) << "the 28 tuned keys and kPlayerStartX";
    const auto s = rig.screen();
    EXPECT_DOUBLE_EQ(c->number("kPlayerStartX"),
                     s.screenLeft + s.screenWidth * c->number("kPlayerStartXScreenWidthFactor"));
    EXPECT_EQ(screenGameConstants(rig.engine), c) << "built once per engine";
    EXPECT_THROW(runConstant(rig.engine, "kNoSuchConstant"), mv::Error);
}

TEST(ScreenGameConstants, GameDataIsAFreshChronometerRecordAndTheStyleSheetNamesTheRunsSheet) {
    run_rig::RunRig rig;
    const mv::TablePtr module = mvlibrary::require(rig.engine, std::string(kGameDataModule)).table();
    // The module's "new" entry is a function, and two calls must give two different tables, so
    // that one run's chronometer settings are not shared with the next.
    const mv::TablePtr a = module->get("new")().table();
    const mv::TablePtr b = module->get("new")().table();
    EXPECT_NE(a, b);
    EXPECT_EQ(a->table("chronometer")->number("tick"), 30);
    EXPECT_EQ(a->table("chronometer")->number("initialTime"), 0);
    EXPECT_TRUE(std::isinf(a->table("chronometer")->number("maxTime")));
    const mv::TablePtr sheet =
        mvlibrary::require(rig.engine, std::string(kScreenGameStylesheetModule)).table();
    EXPECT_EQ(sheet->string("imageSheet"), "assets/ScreenGame/ScreenGame-sheet.png");
    EXPECT_EQ(sheet->table("text")->table("ScoreLabel")->number("size"), 13);
    EXPECT_EQ(sheet->table("text")->table("HudHolder")->table("shadowOffset")->number("x"), 1);
    EXPECT_EQ(sheet->table("button")->table("Pause")->string("overImage"), "bt_pause_pressed");
    // The style sheet names its images as plain strings, so both are also looked up in the run's
    // image sheet, where a zero fails the test.
    EXPECT_NE(RunSheet::of(rig.engine).frame("bt_pause_notpressed"), 0u);
    EXPECT_NE(RunSheet::of(rig.engine).frame("bt_pause_pressed"), 0u);
}

}  // namespace
