#include "game/app/EntrySequence.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/engagement/MVFB.h"
#include "mvlibrary/engagement/MVFBService.h"
#include "platform/app/Engine.h"
#include "platform/io/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The start-up's social step makes the one service and starts it: its saved profile is back, and a
// login on the desktop, which has no social service, fails at once and is remembered as failed.
TEST(SocialServiceStartup, TheServiceStartsWithItsSavedDataAndADesktopLoginFailsAtOnce) {
    testing_support::TempDir documents, resources;
    ASSERT_TRUE(platform::files::write(documents / "mvfbservice.json", R"({"userInfo":{"id":"7"}})").ok());
    platform::Engine engine(
        platform::EngineOptions{.documentsDir = documents.path(), .resourceDir = resources.path()});
    engine.globals().set("configMV", mv::record({{"debug", false}}));
    mvlibrary::MVRequire::of(engine);

    const game::StartupCalls calls = game::programStartupCalls(engine);
    ASSERT_TRUE(calls.startSocialService);
    const auto service =
        calls.startSocialService(mvlibrary::requireLibrary(engine, "MVFBService")).as<mvlibrary::FBService>();
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(service->active());
    EXPECT_EQ(service->asyncData()->getLocalData("userInfo").table()->string("id"), "7");

    service->connect();
    engine.runFrame();
    const auto fb = mvlibrary::MVFB::of(engine);
    ASSERT_NE(fb, nullptr);
    EXPECT_FALSE(fb->isLoggedIn());
    EXPECT_EQ(fb->currentRequest(), nullptr);
    EXPECT_NE(platform::files::read(documents / "MVSettingsFile.json")
                  .value_or("")
                  .find(R"("kMVFBDidLogin":false)"),
              std::string::npos);
}

}  // namespace
