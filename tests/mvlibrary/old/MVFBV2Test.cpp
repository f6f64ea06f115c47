// The second social client on the scripted plug-in: its permission names and record, its logins
// for missing permissions (one more at most), social hits when called, callbacks after the next
// request, and session events applied whatever is current; and the redirection that gives it to
// every caller of the plain name, the social service included.
#include "mvlibrary/old/MVFBV2.h"

#include "mvlibrary/engagement/MVFBService.h"
#include "mvlibrary/engagement/SocialRig.h"
#include "platform/device/NativeUI.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using mvlibrary::MVFB;
using Lines = std::vector<std::string>;
using testing_support::Received;
using testing_support::withCallback;

namespace {

struct SecondSocialRig : testing_support::SocialRig {
    SecondSocialRig() {
        fb = mvlibrary::require(engine, "MVFB-v2").as<MVFB>();
        EXPECT_NE(fb, nullptr);
        EXPECT_NE(fb, MVFB::of(engine)) << "the plain name is still the current client";
    }
    // The second version's permission answer: one record of names to values.
    void grant(const std::string& record) { fireAnswer(R"({"data":[)" + record + "]}"); }
    void logInWith(const std::string& record) {
        fb->getPlatformInfo();
        fireLogin();
        grant(record);
        fireAnswer("{}");
        ASSERT_TRUE(fb->isLoggedIn());
        ASSERT_EQ(fb->currentRequest(), nullptr);
        forget();
    }
};

TEST(SecondSocialClient, LoginsAskForItsOwnPermissionNamesAndTheCallbackGetsTheDataList) {
    SecondSocialRig rig;
    Received login;
    rig.fb->login(withCallback(login));
    EXPECT_EQ(rig.lastCall(), "login basic_info") << "the first login of a launch";
    rig.fireLogin();
    rig.grant(R"({"basic_info":1})");
    EXPECT_EQ(rig.lastCall(), "login basic_info,user_likes,friends_likes,publish_stream,publish_actions");
    rig.fireLogin();
    EXPECT_EQ(rig.lastCall(), "request me/permissions GET");
    rig.grant(R"({"basic_info":1,"publish_actions":1,"publish_stream":false})");
    EXPECT_EQ(login.values, Lines{R"([{"basic_info":1,"publish_actions":1,"publish_stream":false}])"});
    EXPECT_TRUE(rig.fb->hasPermissionsForRequest("setScore")) << "a value of 1 counts as granted";
    EXPECT_FALSE(rig.fb->hasPermissionsForRequest("postToWall")) << "false does not";
    EXPECT_FALSE(rig.fb->hasPermissionsForRequest("getUserFriends")) << "absent does not";
    EXPECT_FALSE(rig.engine.nativeUI().activityIndicator());
}

TEST(SecondSocialClient, ARequestWhileLoggedOutLogsInWithTheBasicNameAlone) {
    SecondSocialRig rig;
    rig.fb->getPlatformInfo();
    EXPECT_EQ(rig.calls(), Lines{"login basic_info"});
}

// A wall post without "publish_stream": a login asks for it; a partial grant earns one more login;
// then the post fails instead of asking the player again and again.
TEST(SecondSocialClient, MissingPermissionsGetOneMoreLoginAtMostThenThePostFails) {
    struct Case {
        const char* name;
        bool cancelSecond;
    };
    for (const Case c : {Case{"refused twice", false}, Case{"second login cancelled", true}}) {
        SCOPED_TRACE(c.name);
        SecondSocialRig rig;
        rig.logInWith(R"({"basic_info":1})");
        Received post;
        rig.fb->postToWall(withCallback(post));
        EXPECT_EQ(rig.lastCall(), "login basic_info,publish_stream");
        rig.fireLogin();
        rig.grant(R"({"basic_info":1})");
        EXPECT_EQ(rig.lastCall(), "login basic_info,publish_stream") << "asked once more";
        rig.fireLogin();
        if (c.cancelSecond) {
            rig.forget();
            rig.fireSession("loginCancelled");
        } else {
            rig.grant(R"({"basic_info":1,"publish_stream":false})");
        }
        rig.engine.runFrame();
        EXPECT_EQ(post.values, Lines{R"({"isError":true})"});
        EXPECT_EQ(rig.calls().size(), c.cancelSecond ? 0u : 4u) << "no third login, no dialog";
        EXPECT_EQ(rig.fb->currentRequest(), nullptr);
        EXPECT_EQ(rig.hits("sendSocialHit"), Lines{"Facebook|Post to Wall"}) << "sent when called";
    }
}

TEST(SecondSocialClient, APostClosedWithoutPostingStillSentItsSocialHit) {
    SecondSocialRig rig;
    rig.logInWith(R"({"basic_info":1,"publish_stream":1})");
    Received post;
    rig.fb->postToWall(withCallback(post));
    EXPECT_EQ(rig.hits("sendSocialHit"), Lines{"Facebook|Post to Wall"});
    rig.fireAnswer("fbconnect://success", "dialog");
    EXPECT_EQ(post.values, Lines{R"({"isError":true,"response":"User cancelled","type":"dialog"})"});
    EXPECT_EQ(rig.hits("sendSocialHit").size(), 1u);
}

TEST(SecondSocialClient, ARequestMadeByACallbackWaitsBehindTheOneAlreadyWaiting) {
    SecondSocialRig rig;
    rig.logInWith(R"({"basic_info":1})");
    MVFB::Options first;
    first.userId = "a";
    first.callback = [&](const mv::Value&) { rig.fb->getUserInfo(MVFB::Options{.userId = "c"}); };
    rig.fb->getUserInfo(std::move(first));
    rig.fb->getUserInfo(MVFB::Options{.userId = "b"});
    rig.fireAnswer(R"({"id":"a"})");
    rig.fireAnswer(R"({"id":"b"})");
    EXPECT_EQ(rig.calls(), (Lines{"request a -", "request b -", "request c -"}));
}

TEST(SecondSocialClient, ALogoutDuringAGraphRequestFinishesItWithTheSessionEventAndFailsTheWaiting) {
    SecondSocialRig rig;
    rig.logInWith(R"({"basic_info":1})");
    Received current, waiting;
    rig.fb->getUserInfo(withCallback(current));
    rig.fb->postToWall(withCallback(waiting));
    rig.fireSession("logout");
    EXPECT_FALSE(rig.fb->isLoggedIn());
    // Finished by the session event, which carries no profile: the profile's callback gets nothing.
    EXPECT_EQ(current.values, Lines{"nil"});
    EXPECT_EQ(rig.fb->currentRequest(), nullptr);
    EXPECT_EQ(waiting.values, Lines{R"({"isError":true})"});
    EXPECT_TRUE(rig.errorHits().empty()) << "no login or request failure hits in this version";
    EXPECT_EQ(rig.savedSetting("kMVFBDidLogin"), mv::Value(false));
}

TEST(SecondSocialClient, AnErrorEventSendsItsResponseAsTheErrorHit) {
    SecondSocialRig rig;
    rig.logInWith(R"({"basic_info":1})");
    Received profile;
    rig.fb->getUserInfo(withCallback(profile));
    rig.fireError("bad things");
    EXPECT_EQ(rig.errorHits(), Lines{"FB-Error: bad things"});
    EXPECT_EQ(profile.values, Lines{"false"});
}

// With {MVFB = "MVFB-v2"} every load of the plain name is the second client, the service's too.
TEST(SecondSocialClient, TheRedirectionGivesItToTheSocialService) {
    testing_support::ServicesRig rig;
    rig.engine.globals().set("MVRequireConfig", mv::record({{"MVFB", "MVFB-v2"}}));
    const auto plugin = rig.engine.nativeModules().installFake(std::string(MVFB::kPluginName));
    const auto fb = MVFB::of(rig.engine);
    ASSERT_NE(fb, nullptr);
    EXPECT_FALSE(fb->version().matchEventType);
    EXPECT_EQ(fb, mvlibrary::require(rig.engine, "MVFB-v2").as<MVFB>());
    const auto service = mvlibrary::MVFBService::of(rig.engine)->newService();
    service->start();
    service->connect();
    ASSERT_EQ(plugin->count("login"), 1u);
    EXPECT_EQ(fb->currentRequest()->type, MVFB::FB_LOGIN) << "the service's login went to the second client";
}

}  // namespace
