/*
 * Checks that an install is registered with a server once, and what happens when the request
 * fails. launch() plays one start-up: it supplies the address through a config module, calls
 * registerInstall and runs frames until no request is pending. A reply saves a flag in the
 * settings file, and a later rig on the same documents directory finds it and sends nothing. The
 * report to the social extension takes its own path and does not depend on that flag.
 */
#include "mvlibrary/services/MVRegister.h"

#include "mvlibrary/core/MVNativeInfo.h"
#include "mvlibrary/services/ServicesRig.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using mvlibrary::MVRegister;

namespace {

// One launch: the registration call of the start-up, then frames until its reply is in.
void launch(testing_support::ServicesRig& rig, const std::string& url) {
    // Defined before the module is fetched, so the address is there when it is needed. The iOS
    // entry points elsewhere, so picking the wrong platform would leave the server without its
    // request.
    rig.engine.modules().define("MVConfig.MVRegisterConfig", [url](platform::Engine&) {
        return mv::Value(mv::record({{"android", url}, {"iOS", "http://127.0.0.1:1/apple"}}));
    });
    ASSERT_NE(mvlibrary::MVSettingsFile::of(rig.engine), nullptr);
    auto reg = MVRegister::of(rig.engine);
    ASSERT_NE(reg, nullptr);
    reg->registerInstall();
    // The flag is saved when the reply arrives, so checks made before this wait could come too
    // early. If no request was sent, nothing is pending.
    rig.runUntil([&] { return rig.engine.http().pending() == 0; });
}

TEST(Register, OneGetWithTheBrowserAgentThenNoneOnLaterLaunches) {
    testing_support::LoopbackServer server;
    server.on("/zavruand-register", {.status = 200, .body = "ok"});
    testing_support::TempDir documents;
    std::string agent;
    {
        testing_support::ServicesRig rig(documents.path(), false);
        launch(rig, server.url("/zavruand-register"));
        const auto info =
            mvlibrary::requireLibrary(rig.engine, "MVNativeInfo").as<mvlibrary::nativeinfo::NativeInfo>();
        ASSERT_NE(info, nullptr);
        agent = info->getUserAgent();
        EXPECT_EQ(rig.savedSetting(MVRegister::kRegisteredKey), mv::Value(true));
    }
    {
        // The same directory with a new engine: what the first launch saved is all that carries
        // over.
        testing_support::ServicesRig rig(documents.path(), false);
        launch(rig, server.url("/zavruand-register"));
    }
    const auto requests = server.requests();
    // Counted after both launches, so a single request proves that the second one sent none.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_FALSE(requests[0].header("User-Agent").empty());
    EXPECT_NE(requests[0].header("User-Agent").find("Mozilla"), std::string::npos)
        << requests[0].header("User-Agent");
}

TEST(Register, ARefusedRequestLeavesItUnregisteredAndTheNextLaunchTriesOnce) {
    testing_support::TempDir documents;
    {
        testing_support::ServicesRig rig(documents.path(), false);
        // Nothing is expected to listen on port 1, so the connection is refused and no HTTP reply
        // comes back.
        launch(rig, "http://127.0.0.1:1/zavruand-register");
        EXPECT_TRUE(
            rig.saidExactly("ERROR : MVRegister : registerListener - Register network request error!"));
        // After a network error the flag is left unset, not written as false, and the next launch
        // tries again.
        EXPECT_TRUE(rig.savedSetting(MVRegister::kRegisteredKey).isNil());
    }
    testing_support::LoopbackServer server;
    server.on("/zavruand-register", {.status = 500, .body = "down"});
    testing_support::ServicesRig rig(documents.path(), false);
    launch(rig, server.url("/zavruand-register"));
    // One request in this launch, so the error status is not followed by another attempt.
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(rig.savedSetting(MVRegister::kRegisteredKey), mv::Value(true))
        << "an error status is still an answer";
}

TEST(Register, TheSocialInstallReportGoesToTheExtensionAtEveryLaunchRegisteredOrNot) {
    testing_support::LoopbackServer server;
    server.on("/zavruand-register", {.status = 200, .body = "ok"});
    testing_support::TempDir documents;
    // Both rounds share the directory and the server: the first registers, the second finds the
    // saved flag.
    for (const char* launchName : {"first", "registered"}) {
        testing_support::ServicesRig rig(documents.path(), false);
        rig.engine.modules().define("MVConfig.MVFBConfig", [](platform::Engine&) {
            return mv::Value(mv::record({{"appId", "123456789012345"}}));
        });
        // The fake has to be in place before launch(), because the report is made during the
        // start-up and is recorded by the fake.
        const auto extension = rig.engine.nativeModules().installFake("MVNFacebook");
        launch(rig, server.url("/zavruand-register"));
        ASSERT_EQ(extension->calls().size(), 1u) << launchName;
        EXPECT_EQ(extension->calls()[0].operation, "registerInstall") << launchName;
        // Comparing the whole argument list also checks that the app id is the sole argument.
        EXPECT_EQ(extension->calls()[0].args, std::vector<mv::Value>{mv::Value("123456789012345")})
            << launchName;
    }
    EXPECT_EQ(server.requests().size(), 1u) << "registered once, reported twice";
}

TEST(Register, WithoutAnAddressItWarnsAndSendsNothing) {
    testing_support::ServicesRig rig({}, false);
    // The config module exists but its android entry is empty, which has to be caught before a
    // request is made.
    launch(rig, "");
    EXPECT_TRUE(rig.saidExactly("WARNING : MVRegister : register - no url found!"));
    // The install stays unregistered, so a later launch that does have an address can still
    // register it.
    EXPECT_TRUE(rig.savedSetting(MVRegister::kRegisteredKey).isNil());
}

}  // namespace
