/*
 * Checks which launch image suits a screen, and the loading screen that covers a change of scene.
 * The choice of image is tested directly from a table of device facts. The other tests call make()
 * first, since it creates the engine, the scene modules and the loading screen, and then move the
 * virtual clock with runTo. On a phone gotoSceneWithLoading preloads the target and shows the
 * launch image with a bar; when the bar is full, after 5000 ms or the given loadTime, the screen
 * goes and the scene changes. Hiding or replacing the screen earlier drops that change.
 */
#include "mvlibrary/ui/MVLoadingScreen.h"

#include "mvlibrary/ui/MVTouchLocker.h"
#include "platform/app/Engine.h"
#include "platform/app/Scenes.h"
#include "platform/device/SystemInfo.h"
#include "platform/display/Image.h"
#include "support/Printed.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using mvlibrary::LaunchFacts;
using mvlibrary::MVLoadingScreen;

namespace {

TEST(LaunchImages, TheFirstCandidateFollowsOrientationDeviceAndScale) {
    struct Case {
        const char* what;
        LaunchFacts facts;
        std::vector<std::string> files;
        double width, height, rotation;  // of the first candidate
    };
    // In the facts the first flag marks Android, the second iPhone and iPad, the third iPad;
    // width, height and scale follow. The files stand in order of preference. A 568.9 by 320
    // landscape screen gets the upright 320 by 568 image turned by -90, while a landscape iPad has
    // a wide image of its own and needs no turn.
    const Case cases[] = {
        {"portrait Android, tall",
         {true, false, false, 320, 568, 1},
         {"Default-568h@2x.png", "Default.png", "Default~iphone.png"},
         320,
         568,
         0},
        {"portrait Android, 480 high",
         {true, false, false, 320, 480, 1},
         {"Default.png", "Default~iphone.png"},
         320,
         480,
         0},
        {"portrait iPhone, 568 high",
         {false, true, false, 320, 568, 0.5},
         {"Default-568h@2x.png", "Default@2x~iphone.png"},
         320,
         568,
         0},
        {"portrait iPhone, fine",
         {false, true, false, 320, 480, 0.5},
         {"Default@2x~iphone.png"},
         320,
         480,
         0},
        {"portrait iPhone", {false, true, false, 320, 480, 1}, {"Default~iphone.png"}, 320, 480, 0},
        {"portrait iPad, fine",
         {false, true, true, 360, 480, 0.5},
         {"Default-Portrait@2x~ipad.png", "Default@2x~ipad.png", "Default@2x~iphone.png"},
         360,
         480,
         0},
        {"portrait desktop",
         {false, false, false, 360, 480, 1},
         {"Default-Portrait~ipad.png", "Default~ipad.png", "Default~iphone.png"},
         360,
         480,
         0},
        {"landscape Android, wide",
         {true, false, false, 568.9, 320, 0.44},
         {"Default-568h@2x.png", "Default.png"},
         320,
         568,
         -90},
        {"landscape Android, 480 wide", {true, false, false, 480, 320, 0.5}, {"Default.png"}, 320, 480, -90},
        {"landscape iPhone, 568 wide",
         {false, true, false, 568, 320, 0.5},
         {"Default-568h@2x.png"},
         320,
         568,
         -90},
        {"landscape iPhone, fine",
         {false, true, false, 480, 320, 0.5},
         {"Default@2x~iphone.png"},
         320,
         480,
         -90},
        {"landscape iPhone", {false, true, false, 480, 320, 1}, {"Default~iphone.png"}, 320, 480, -90},
        {"landscape iPad, fine",
         {false, true, true, 480, 360, 0.5},
         {"Default-Landscape@2x~ipad.png"},
         480,
         360,
         0},
        {"landscape iPad", {false, true, true, 480, 360, 1}, {"Default-Landscape~ipad.png"}, 480, 360, 0},
    };
    for (const auto& c : cases) {
        const auto candidates = mvlibrary::launchImageCandidates(c.facts);
        std::vector<std::string> files;
        for (const auto& i : candidates)
            files.push_back(i.file);
        EXPECT_EQ(files, c.files) << c.what;
        // Ends the test when the list is empty, as the checks below read its first element.
        ASSERT_FALSE(candidates.empty()) << c.what;
        EXPECT_EQ(candidates[0].width, c.width) << c.what;
        EXPECT_EQ(candidates[0].height, c.height) << c.what;
        EXPECT_EQ(candidates[0].rotation, c.rotation) << c.what;
    }
}

// An engine standing in for a device, with a scene module "Test.Target" that records its events.
class LoadingScreen : public ::testing::Test {
protected:
    // device must be a name that DeviceProfile knows, because the result is dereferenced at once.
    static platform::EngineOptions options(const char* device, int w, int h, std::string resources) {
        platform::EngineOptions o;
        o.device = *platform::DeviceProfile::named(device);
        o.pixelWidth = w;
        o.pixelHeight = h;
        o.resourceDir = std::move(resources);
        return o;
    }
    // Replaces the engine and what was made from it, so one test can go through several devices,
    // with the clock starting again. It returns void because ASSERT_TRUE can be used only in
    // functions that do.
    void make(const char* device, int w = 1280, int h = 720, std::string resources = ZAVRU_RESOURCE_DIR) {
        engine = std::make_unique<platform::Engine>(options(device, w, h, std::move(resources)));
        printed = capturePrints(*engine);
        engine->modules().define("Test.Target", [this](platform::Engine&) {
            auto scene = std::make_shared<platform::Scene>();
            for (const char* name : {"create", "show"}) {
                // The listener outlives the loop, so name is captured by value. Both events write
                // paramsSeen, which therefore holds the params of the latest one.
                scene->addEventListener(name, [this, name](mv::Args a) {
                    events.push_back(name);
                    paramsSeen = mv::arg(a, 0).table()->get("params");
                });
            }
            return mv::Value(scene);
        });
        engine->modules().define(
            "Test.Other", [](platform::Engine&) { return mv::Value(std::make_shared<platform::Scene>()); });
        loading = MVLoadingScreen::of(*engine);
        ASSERT_TRUE(loading);
    }
    // Frames until the clock reads `ms`.
    void runTo(double ms) {
        // Frame times are sums of 1000/60 and may read slightly below a whole number; the slack
        // avoids an extra frame then. A time between two frames goes on to the later one: 2010
        // stops near 2016.7.
        while (engine->clock().nowMs() + 1e-6 < ms)
            engine->runFrame();
    }
    std::size_t printedCount(const std::string& text) const {
        std::size_t n = 0;
        for (const auto& line : *printed)
            n += line.find(text) != std::string::npos;
        return n;
    }

    // Declared first and so destroyed last, after the fixture has let go of the loading screen
    // made from it.
    std::unique_ptr<platform::Engine> engine;
    Printed printed;
    std::shared_ptr<MVLoadingScreen> loading;
    std::vector<std::string> events;
    mv::Value paramsSeen;
};

TEST_F(LoadingScreen, OnTheDesktopTheSceneChangesAtOnceWithNothingShown) {
    make("desktop");
    const mv::Value params(mv::record({{"loadTime", 2000}}));
    loading->gotoSceneWithLoading("Test.Target", params);
    EXPECT_FALSE(loading->loadingGroup());
    // The loadTime of 2000 plays no part on the desktop: one frame is enough for the change.
    engine->runFrame();
    EXPECT_EQ(engine->scenes().currentSceneName(), "Test.Target");
    EXPECT_EQ(paramsSeen, params);
}

TEST_F(LoadingScreen, OnAPhoneTheBarFillsOverTheLaunchImageAndThenTheTargetShowsWithTheSameParams) {
    make("android-phone");
    const mv::Value params(mv::record({{"note", "same record"}}));
    loading->gotoSceneWithLoading("Test.Target", params);

    // Preloaded without its view.
    const auto target = engine->scenes().scene("Test.Target");
    ASSERT_TRUE(target);
    EXPECT_FALSE(target->view());
    EXPECT_TRUE(events.empty());

    // This copy keeps the group alive after the loading screen lets go of it, so that removed()
    // can still be asked at the end.
    const auto group = loading->loadingGroup();
    ASSERT_TRUE(group);
    EXPECT_EQ(engine->stage()->child(engine->stage()->numChildren() - 1), group);  // over the scenes
    const auto launch = std::dynamic_pointer_cast<platform::Image>(group->child(0));
    ASSERT_TRUE(launch);  // the wide screen takes the tall image, turned to landscape
    EXPECT_DOUBLE_EQ(launch->rotation, -90);
    // The image itself is 320 by 568; the quarter turn swaps the two in its content size.
    EXPECT_NEAR(launch->contentWidth(), 568, 1e-6);
    EXPECT_NEAR(launch->contentHeight(), 320, 1e-6);

    const auto screen = mvlibrary::screen::currentScreen(*engine);
    const auto fill = loading->fill();
    ASSERT_TRUE(fill);
    struct Point {
        double ms, width, offset;
    };
    // The width grows evenly from 10 to 200 while the centre moves from -98 to 0. At 4000 of 5000
    // ms that is 10 + 0.8 × 190 = 162 and -98 × 0.2 = -19.6. The times fall on whole frames (150
    // and 240), which allows the tight tolerance.
    for (const Point p : {Point{0, 10, -98}, Point{2500, 105, -49}, Point{4000, 162, -19.6}}) {
        runTo(p.ms);
        EXPECT_NEAR(fill->width(), p.width, 1e-6) << p.ms;
        EXPECT_NEAR(fill->x - screen.centerX, p.offset, 1e-6) << p.ms;
        EXPECT_DOUBLE_EQ(fill->y, screen.centerY + 100);
        EXPECT_TRUE(engine->scenes().currentSceneName().empty()) << p.ms;
    }
    // 5000 ms is frame 300. In that one frame the bar gets full, the group is removed, the scene
    // changes and both events arrive.
    runTo(5000);
    EXPECT_DOUBLE_EQ(fill->width(), 200);
    EXPECT_DOUBLE_EQ(fill->x, screen.centerX);  // the inner rectangle exactly
    EXPECT_TRUE(group->removed());
    EXPECT_FALSE(loading->loadingGroup());
    EXPECT_EQ(engine->scenes().currentSceneName(), "Test.Target");
    EXPECT_EQ(paramsSeen, params);
    const std::vector<std::string> expected = {"create", "show"};
    EXPECT_EQ(events, expected);
}

TEST_F(LoadingScreen, TheParamsPlaceTheBarAndSetItsTime) {
    make("iphone");
    loading->gotoSceneWithLoading("Test.Target",
                                  mv::record({{"barX", 100}, {"barY", 50}, {"loadTime", 2000}}));
    const auto fill = loading->fill();
    ASSERT_TRUE(fill);
    // barX is the centre of the full bar, and the fill starts 98 to the left of it. barY is used
    // as it is, without the 100 that the default place adds to the screen's centre.
    EXPECT_DOUBLE_EQ(fill->x, 100 - 98);
    EXPECT_DOUBLE_EQ(fill->y, 50);
    runTo(1975);  // the frame before the 2000 ms one
    EXPECT_TRUE(engine->scenes().currentSceneName().empty());
    runTo(2010);
    EXPECT_EQ(engine->scenes().currentSceneName(), "Test.Target");
}

TEST_F(LoadingScreen, WithoutTheTallImageAnAndroidScreenTakesTheOrdinaryOne) {
    const testing_support::TempDir resources;
    // The tall image is the first candidate for this screen, but the folder holds just
    // Default.png, so the next name in the list is used.
    std::filesystem::copy_file(std::string(ZAVRU_RESOURCE_DIR) + "/Default.png", resources / "Default.png");
    make("android-phone", 1280, 720, resources.path());
    loading->showLoadingScreen();
    const auto launch = std::dynamic_pointer_cast<platform::Image>(loading->loadingGroup()->child(0));
    ASSERT_TRUE(launch);
    EXPECT_DOUBLE_EQ(launch->width(), 320);
    EXPECT_DOUBLE_EQ(launch->height(), 480);
    EXPECT_DOUBLE_EQ(launch->rotation, -90);
}

TEST_F(LoadingScreen, WithNoLaunchImageOnlyTheBarShows) {
    const testing_support::TempDir resources;
    make("android-phone", 1280, 720, resources.path());
    loading->showLoadingScreen();
    // The one child is the bar's group: a missing image leaves no empty place at index 0 and
    // causes no failure.
    ASSERT_EQ(loading->loadingGroup()->numChildren(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<platform::Group>(loading->loadingGroup()->child(0)));
}

TEST_F(LoadingScreen, HidingBeforeTheBarIsFullRemovesItAndNoChangeFollows) {
    make("android-phone");
    loading->gotoSceneWithLoading("Test.Target", {});
    runTo(2000);
    const auto group = loading->loadingGroup();
    loading->hideLoadingScreen();
    EXPECT_TRUE(group->removed());
    // The target is forgotten together with the screen. Running to 6000 passes the 5000 ms at
    // which the change would have come.
    EXPECT_TRUE(loading->nextScreen().empty());
    runTo(6000);
    EXPECT_TRUE(engine->scenes().currentSceneName().empty());
    EXPECT_TRUE(events.empty());
    loading->hideLoadingScreen();  // nothing is up: nothing happens
}

TEST_F(LoadingScreen, AScreenShownWithoutATargetStaysAndNeverChangesScene) {
    make("android-phone");
    loading->gotoSceneWithLoading("Test.Target", {});
    runTo(5100);
    ASSERT_EQ(engine->scenes().currentSceneName(), "Test.Target");
    engine->scenes().gotoScene("Test.Other");
    engine->runFrame();

    // The earlier target is not taken up again by a later screen.
    loading->showLoadingScreen();
    EXPECT_TRUE(loading->nextScreen().empty());
    // The second screen goes up just after 5100 ms, so its bar is full near 10100; 12000 lies well
    // past that.
    runTo(12000);
    EXPECT_EQ(engine->scenes().currentSceneName(), "Test.Other");
    ASSERT_TRUE(loading->loadingGroup());
    EXPECT_FALSE(loading->loadingGroup()->removed());
}

TEST_F(LoadingScreen, ShowingASecondScreenHidesTheFirstAndItsTargetGoesWithIt) {
    make("android-phone");
    loading->gotoSceneWithLoading("Test.Target", {});
    runTo(1000);
    const auto first = loading->loadingGroup();
    loading->showLoadingScreen();
    const auto second = loading->loadingGroup();
    EXPECT_TRUE(first->removed());
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    // The first bar would have ended at 5000 ms and the second ends near 6000, so by 7000 both
    // moments for a change of scene have gone by.
    runTo(7000);
    EXPECT_TRUE(engine->scenes().currentSceneName().empty());
    EXPECT_FALSE(second->removed());  // the first screen's bar did not end the second
}

TEST_F(LoadingScreen, AnAbsentTargetIsSaidOnceAndTheProgramGoesOn) {
    for (const char* device : {"desktop", "android-phone"}) {
        make(device);
        ASSERT_NO_THROW(loading->gotoSceneWithLoading("Screens.Missing.Missing", {})) << device;
        ASSERT_NO_THROW(runTo(5100)) << device;
        // A phone has two occasions to report the absent module, the preload and the full bar, but
        // the message must come exactly once.
        EXPECT_EQ(printedCount("'Screens.Missing.Missing' not found"), 1u) << device;
        EXPECT_FALSE(loading->loadingGroup()) << device;  // a phone's screen still goes with its bar full
        EXPECT_TRUE(engine->scenes().currentSceneName().empty()) << device;
    }
}

}  // namespace
