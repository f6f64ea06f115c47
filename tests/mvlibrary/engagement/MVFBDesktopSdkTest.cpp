// The social client over the desktop's social SDK and a graph that refuses: the login fails as the
// client's rules say, whatever stands behind the plug-in.

#include "mvlibrary/engagement/MVFB.h"
#include "mvlibrary/engagement/SocialRig.h"
#include "mvlibrary/services/ServicesRig.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "platform/device/SocialGraph.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using testing_support::LoopbackServer;

TEST(SocialClientOverTheDesktopSdk, AHostThatIsNotRunningOrRefusesTheLoginFailsIt) {
    struct Case {
        const char* name;
        bool running;
    };
    for (const Case& c : {Case{"not running", false}, Case{"refusing", true}}) {
        LoopbackServer server;
        server.on("/graph/login", {.status = 403, .body = R"({"error":{"message":"no"}})"});
        testing_support::ServicesRig rig;
        rig.engine.modules().define("MVConfig.MVFBConfig", [](platform::Engine&) {
            return mv::Value(mv::record({{"appId", "123456789012345"}}));
        });
        const std::string host = c.running ? server.url("") : LoopbackServer::refusedUrl("");
        platform::installSocialSdk(rig.engine, platform::socialGraphUrl(host));
        ASSERT_NE(mvlibrary::MVSettingsFile::of(rig.engine), nullptr);
        const auto fb = mvlibrary::MVFB::of(rig.engine);
        ASSERT_NE(fb, nullptr);
        testing_support::Received received;
        fb->login({.callback = received.callback()});
        for (int i = 0; i < 20 && received.values.empty(); ++i)
            rig.engine.runFrame();
        // A login made while logged out first makes the client's own initial login; that one failed.
        EXPECT_EQ(received.values, std::vector<std::string>{R"({"isError":true})"}) << c.name;
        EXPECT_FALSE(fb->isLoggedIn()) << c.name;
        std::vector<std::string> errors;
        for (const auto& call : rig.tracker->calls("sendErrorHit"))
            errors.push_back(call.args.at(0).toString());
        EXPECT_EQ(errors, std::vector<std::string>{"FB-Error (Login): loginFailed"}) << c.name;
        EXPECT_EQ(rig.savedSetting("kMVFBDidLogin"), mv::Value(false)) << c.name;
        EXPECT_EQ(server.requests().size(), c.running ? 1u : 0u) << c.name;
    }
}

}  // namespace
