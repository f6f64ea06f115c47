// The social client over the desktop's social SDK and a graph that fails: a refused login and a
// silent host end as the client's rules say, whatever stands behind the plug-in.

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

TEST(SocialClientOverTheDesktopSdk, ARefusedLoginFailsAndASilentHostTimesOut) {
    struct Case {
        const char* name;
        bool running;  // the host listens (and keeps the login waiting)
        std::vector<std::string> errorHits;
    };
    // A login made while logged out first makes the client's own initial login; when that fails or
    // times out, the login asked for fails.
    const Case cases[] = {
        {"not running", false, {"FB-Error (Login): loginFailed"}},
        {"silent", true, {}},
    };
    for (const Case& c : cases) {
        LoopbackServer server;
        server.on("/graph/login", {.body = R"({"access_token":"T"})", .delayMs = 60000});
        testing_support::ServicesRig rig;
        rig.engine.modules().define("MVConfig.MVFBConfig", [](platform::Engine&) {
            return mv::Value(mv::record({{"appId", "123456789012345"}, {"timeoutTime", 500}}));
        });
        const std::string host = c.running ? server.url("") : LoopbackServer::refusedUrl("");
        platform::installSocialSdk(rig.engine, platform::socialGraphUrl(host));
        ASSERT_NE(mvlibrary::MVSettingsFile::of(rig.engine), nullptr);
        const auto fb = mvlibrary::MVFB::of(rig.engine);
        ASSERT_NE(fb, nullptr);
        testing_support::Received received;
        fb->login({.callback = received.callback()});
        // The virtual clock passes the time-out in 40 frames; a refused connection is answered
        // within a few polls.
        for (int i = 0; i < 40 && received.values.empty(); ++i) {
            rig.engine.http().poll(c.running ? 0 : 20);
            rig.engine.runFrame();
        }
        EXPECT_EQ(received.values, std::vector<std::string>{R"({"isError":true})"}) << c.name;
        EXPECT_FALSE(fb->isLoggedIn()) << c.name;
        std::vector<std::string> errors;
        for (const auto& call : rig.tracker->calls("sendErrorHit"))
            errors.push_back(call.args.at(0).toString());
        EXPECT_EQ(errors, c.errorHits) << c.name;
        EXPECT_NE(rig.savedSetting("kMVFBDidLogin"), mv::Value(true)) << c.name;
        server.stop();
    }
}

}  // namespace
