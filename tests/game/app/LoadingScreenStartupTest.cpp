#include "game/app/Constants.h"
#include "game/app/EntrySequence.h"
#include "mvlibrary/ui/MVLoadingScreen.h"
#include "platform/app/Engine.h"
#include "platform/app/Scenes.h"
#include "platform/device/SystemInfo.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The program's own change to the home scene goes behind the loading screen on a phone.
TEST(LoadingScreenStartup, TheHomeSceneOpensBehindTheLoadingScreenOnAPhone) {
    platform::EngineOptions options;
    options.device = *platform::DeviceProfile::named("android-phone");
    platform::Engine engine(options);
    const std::string home(game::homeScreenZekFile);
    int shown = 0;
    engine.modules().define(home, [&](platform::Engine&) {
        auto scene = std::make_shared<platform::Scene>();
        scene->addEventListener("show", [&](mv::Args) { ++shown; });
        return mv::Value(scene);
    });

    const game::StartupCalls calls = game::programStartupCalls(engine);
    ASSERT_TRUE(calls.gotoSceneWithLoading);
    calls.gotoSceneWithLoading(home);
    const auto loading = mvlibrary::MVLoadingScreen::of(engine);
    ASSERT_TRUE(loading && loading->loadingGroup());
    // After 299 frames the scene must still be hidden, and after 301 it must have been shown
    // exactly once, with the loading group gone.
    engine.runFrames(299);
    EXPECT_EQ(shown, 0);
    engine.runFrames(2);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(loading->loadingGroup());
    EXPECT_EQ(engine.scenes().currentSceneName(), home);
}

}  // namespace
