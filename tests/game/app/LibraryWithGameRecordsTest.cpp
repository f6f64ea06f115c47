// The library's modules over the game's own records and sheets.
#include "mvlibrary/StoreRig.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/media/MVUtilImages.h"
#include "mvlibrary/store/MVVersion.h"
#include "platform/app/Engine.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace util = mvlibrary::util;
using mvlibrary::MVVersion;

namespace {

// Reads the real sheet from the resource directory. The button's picture is 88 wide but only 72 of
// that is packed in the sheet, and width reports the whole. Scaling works on the whole size too:
// 88 * 2 = 176.
TEST(ImagesOfTheGame, AResultsButtonPackedSmallerThanItsPictureReadsItsWholeSize) {
    platform::Engine engine{platform::EngineOptions{.resourceDir = ZAVRU_RESOURCE_DIR}};
    const auto made =
        util::newImageSheet(engine, "assets/ContentGameOverLevelWin/ContentGameOverLevelWin-sheet.png",
                            "assets.ContentGameOverLevelWin.ContentGameOverLevelWin-sheet");
    ASSERT_TRUE(made.sheet && made.info);
    auto button = util::imageFromImageSheet(engine, made.sheet, made.info, "bt_noads_notpressed");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->width(), 88);
    EXPECT_EQ(button->trimWidth(), 72);
    button->xScale = 2;
    EXPECT_EQ(button->contentWidth(), 176);
    // The extra flag asks for the packed size instead, so the same frame now reports 72 as its
    // width.
    EXPECT_EQ(util::imageFromImageSheet(engine, made.sheet, made.info, "bt_noads_notpressed", true)->width(),
              72);
    EXPECT_EQ(util::imageFromImageSheetSize(engine, made.info, "bt_noads_notpressed"),
              (std::pair<double, double>{88, 30}));
}

// Two rigs share one documents folder to act as two launches. The inner scope destroys the first
// rig before the second opens the same files.
TEST(VersionModule, WithThisBuildsRecordTheFirstLaunchRecordsVersion1AndLaterLaunchesWriteNothing) {
    testing_support::TempDir documents;
    {
        testing_support::StoreRig first(documents.path());
        const auto v = mvlibrary::requireLibrary(first.engine, "MVVersion").as<MVVersion>();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(first.engine.globals().get("kMVVersionNumber"), mv::Value("MVVersionNumber"));
        v->init();
        EXPECT_EQ(first.onDisk("MVSettingsFile.json").table()->get("MVVersionNumber"), mv::Value(1));
    }
    const std::string doc = documents / "MVSettingsFile.json";
    // The time is taken after the first rig is gone, so anything it writes while closing is
    // already included. An unchanged time then shows that the second launch left the file alone.
    const auto stamp = std::filesystem::last_write_time(doc);
    testing_support::StoreRig later(documents.path());
    mvlibrary::requireLibrary(later.engine, "MVVersion").as<MVVersion>()->init();
    EXPECT_EQ(std::filesystem::last_write_time(doc), stamp);
}

}  // namespace
